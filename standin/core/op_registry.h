#pragma once

#include "call.h"

#include <QHash>
#include <functional>

class Core;

// What each operation does inside the stand-in, keyed by debug name. An
// operation without a handler answers the default of its result type.
// Handlers run on the calling thread, before the answer is posted, so a
// write is applied before its reply goes out.
class OpRegistry {
public:
    using Handler = std::function<CoreValue(Core& core, const Call& call)>;

    void add(const char* op, Handler handler) { handlers_.insert(QByteArray(op), std::move(handler)); }
    const Handler* find(const QByteArray& op) const
    {
        auto it = handlers_.constFind(op);
        return it == handlers_.constEnd() ? nullptr : &it.value();
    }

private:
    QHash<QByteArray, Handler> handlers_;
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
