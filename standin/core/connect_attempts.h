#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class Core;

// The connection attempts of remote-desktop sessions that no simulated peer
// answers. Such a peer cannot be reached: once an attempt has waited as
// long as a core waits for a peer, the session gets the connection-error
// box, as from a core whose peer is offline, and a reconnect makes another
// attempt of the same length. A session never waits for good.
class ConnectAttempts {
public:
    explicit ConnectAttempts(Core& core);
    ~ConnectAttempts();
    ConnectAttempts(const ConnectAttempts&) = delete;
    ConnectAttempts& operator=(const ConnectAttempts&) = delete;

    // The session began (again) to connect; its attempt fails after
    // timeoutMs() on this object's clock. Safe with the core's lock held.
    void begin(const QString& sessionKey);
    void end(const QString& sessionKey);
    void endAll();

    // Tests: the clock stands still from now on and moves only with
    // advance(), which reports the attempts that have become due before it
    // returns. Off again, nothing is pending.
    void setManualClock(bool on);
    void advance(qint64 ms);
    // A test that configures the simulated peers itself drives the
    // sessions' events: from then on an attempt fails only on the manual
    // clock, never by the real one in the middle of the test's own script.
    void setDrivenByTest();

    // How long an attempt waits: TESSARO_SIM_CONNECT_TIMEOUT_MS, else 6 s.
    static qint64 timeoutMs();
    // What the session is told: the message box of a failed connection.
    static QByteArray failureEvent();

private:
    qint64 now() const;
    void run();
    // Takes the core's lock, then this object's: the order begin() is
    // called in, from an operation that holds the core's lock.
    void reportDue();

    Core& core_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Session key -> when its attempt fails, in ms of now().
    QHash<QString, qint64> due_;
    bool manual_ = false;
    bool drivenByTest_ = false;
    qint64 manualNow_ = 0;
    bool stop_ = false;
    std::thread thread_;
};
