#pragma once

#include "call.h"

#include <QHash>
#include <functional>

class Core;

// What each operation does inside the stand-in, keyed by debug name. An
// operation without a handler answers the default of its result type.
// Handlers run on the calling thread, before the answer is posted, so a
// write is applied before its reply goes out.
//
// An operation whose write is slow (a store replaced on disk) is added
// with addDeferred: its handler does on the calling thread what must be
// done at once (and may fail there), and returns the write, which the
// reply thread runs in its turn before it posts the reply. So the caller
// never waits for the disk, replies keep their order, and the write is
// still applied before its reply goes out. The write must touch nothing
// but stores (they lock for themselves); a sync call runs it at once.
//
// An asynchronous operation whose answer takes long to make (a big folder
// listed) is added with addAnsweredLater: its handler checks the call on
// the calling thread (and may fail there), hands the work to a thread of
// its own and returns; that work posts the answer to the call's port when
// it is done. So the caller does not wait, and no other reply waits
// behind it. Only for operations that are called asynchronously.
class OpRegistry {
public:
    using Handler = std::function<CoreValue(Core& core, const Call& call)>;
    using Write = std::function<void()>;
    using DeferredHandler = std::function<Write(Core& core, const Call& call)>;
    using LaterHandler = std::function<void(Core& core, const Call& call)>;

    void add(const char* op, Handler handler) { handlers_.insert(QByteArray(op), std::move(handler)); }
    void addDeferred(const char* op, DeferredHandler handler) { deferred_.insert(QByteArray(op), std::move(handler)); }
    void addAnsweredLater(const char* op, LaterHandler handler) { later_.insert(QByteArray(op), std::move(handler)); }
    const Handler* find(const QByteArray& op) const
    {
        auto it = handlers_.constFind(op);
        return it == handlers_.constEnd() ? nullptr : &it.value();
    }
    const DeferredHandler* findDeferred(const QByteArray& op) const
    {
        auto it = deferred_.constFind(op);
        return it == deferred_.constEnd() ? nullptr : &it.value();
    }
    const LaterHandler* findAnsweredLater(const QByteArray& op) const
    {
        auto it = later_.constFind(op);
        return it == later_.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QByteArray, Handler> handlers_;
    QHash<QByteArray, DeferredHandler> deferred_;
    QHash<QByteArray, LaterHandler> later_;
};

// One function per family; each lives in its own source file.
void registerMainOps(OpRegistry& registry);
void registerPeerOps(OpRegistry& registry);
void registerUiOps(OpRegistry& registry);
void registerSessionOps(OpRegistry& registry);
void registerRemoteSessionOps(OpRegistry& registry);
void registerCmOps(OpRegistry& registry);
void registerInstallOps(OpRegistry& registry);
void registerPluginOps(OpRegistry& registry);
void registerForwardOps(OpRegistry& registry);
