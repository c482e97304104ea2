#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "../../standin/core/test_exports.h"

// The stand-in core's test hooks, resolved from the library beside the test
// program (the same library the bridge opens).
class StandinCore {
public:
    static StandinCore& instance();

    void* symbol(const char* name) const;
    // The test hook `name`, typed as Fn; throws when the library lacks it.
    // Use STANDIN_HOOK, which takes Fn from the hook's own declaration.
    template <typename Fn>
    Fn hook(const char* name) const
    {
        void* p = symbol(name);
        if (!p)
            throw std::runtime_error(std::string("stand-in core lacks ") + name);
        return reinterpret_cast<Fn>(p);
    }

    void enableJournal(bool on);
    QJsonArray journal() const;
    void clearJournal();
    // Journal entries of operation exports only.
    QJsonArray calls() const;
    // How many times a support export ("free_WireSyncReturn") was called.
    int supportCalls(const char* exportName) const;
    // The values support export calls carried, in order.
    QList<qint64> supportValues(const char* exportName) const;

    void failNext(const char* op, const char* code, const char* message);
    // Adds a recent peer, newest first (JSON as the hook takes it).
    void seedRecentPeer(const QByteArray& json);
    void answerNextRaw(const char* op, const char* raw);
    void postRaw(int64_t port, const char* raw);
    int injectGlobalEvent(const char* appType, const QByteArray& json);
    int64_t globalStreamPort(const char* appType);
    int injectSessionEvent(const QString& sessionId, const QByteArray& json);
    int64_t sessionStreamPort(const QString& sessionId);
    int pushFrame(const QString& sessionId, int width, int height, const uint8_t* bgra = nullptr);
    void waitIdle();
    void reset();
    QString stateDir() const;

private:
    StandinCore();
    void* m_handle = nullptr;
};

// Runs the UI loop until `done` holds or a minute passed; for results that
// come through the loop.
bool spinUntil(const std::function<bool()>& done);
// Lets the core post what it has queued and the UI loop deliver it.
void drainCore();
// Points the stand-in's stores at `stateDir`, starts the bridge as window 1
// of a remote-desktop instance on a fixed test host (Documents is the state
// folder) and turns the journal on: the common start of session tests.
void startRemoteWindowCore(const QString& stateDir);

// The stand-in's test hook `name` (a tessaro_test_ function of
// test_exports.h), typed by its declaration there, so that a call that no
// longer matches the hook fails to build instead of calling it wrongly.
#define STANDIN_HOOK(name) (StandinCore::instance().hook<decltype(&name)>(#name))
