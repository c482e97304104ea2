/*
 * Keeps one deadline per connecting session and posts the connection-error box to each session
 * whose deadline has passed. Deadlines are checked either on one thread that starts with the first
 * real-clock attempt, or on a test's manual clock through advance(). begin() records a deadline
 * and wakes the thread, end() and endAll() drop deadlines, and reportDue() posts and removes those
 * that are due. The mutex guards every field shared with the thread; the destructor sets stop_,
 * wakes the thread and joins it.
 */
#include "connect_attempts.h"

#include "core.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <limits>

ConnectAttempts::ConnectAttempts(Core& core) :
    core_(core)
{
}

ConnectAttempts::~ConnectAttempts()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that run() sees it either before it waits or upon the wake that
        // follows.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

qint64 ConnectAttempts::timeoutMs()
{
    bool ok = false;
    const qint64 ms = qEnvironmentVariable("TESSARO_SIM_CONNECT_TIMEOUT_MS").toLongLong(&ok);
    // An unset, unparsable or negative value falls back to 6000 ms; 0 makes an attempt due at
    // once.
    return ok && ms >= 0 ? ms : 6000;
}

QByteArray ConnectAttempts::failureEvent()
{
    // No "hasRetry": a peer that is offline stays so; the box's own
    // "Reconnect" tries again when the user wants.
    return QJsonDocument(QJsonObject {{QStringLiteral("name"), QStringLiteral("msgbox")},
                                      {QStringLiteral("type"), QStringLiteral("error")},
                                      {QStringLiteral("title"), QStringLiteral("Connection Error")},
                                      {QStringLiteral("text"), QStringLiteral("The remote device is offline or cannot be reached")},
                                      {QStringLiteral("link"), QString()}})
        .toJson(QJsonDocument::Compact);
}

qint64 ConnectAttempts::now() const
{
    // The manual clock starts at 0 and moves only by advance().
    if (manual_)
        return manualNow_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ConnectAttempts::begin(const QString& sessionKey)
{
    {
        std::lock_guard lock(mutex_);
        // Once a test drives the sessions, attempts on the real clock are not recorded at all.
        if (drivenByTest_ && !manual_)
            return;
        // A repeated begin() for the same key replaces its deadline, so a reconnect gets a full
        // new wait: begun at 1000 ms with the default, it is due at 7000.
        due_.insert(sessionKey, now() + timeoutMs());
        // Never started on the manual clock.
        if (!manual_ && !thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void ConnectAttempts::end(const QString& sessionKey)
{
    std::lock_guard lock(mutex_);
    due_.remove(sessionKey);
}

void ConnectAttempts::endAll()
{
    std::lock_guard lock(mutex_);
    due_.clear();
}

void ConnectAttempts::setManualClock(bool on)
{
    {
        std::lock_guard lock(mutex_);
        manual_ = on;
        // Switching either way restarts the manual clock at 0 and drops every pending deadline,
        // since those were measured on the other clock.
        manualNow_ = 0;
        due_.clear();
    }
    wake_.notify_all();
}

void ConnectAttempts::setDrivenByTest()
{
    std::lock_guard lock(mutex_);
    drivenByTest_ = true;
    // Deadlines recorded on the real clock are dropped; manual ones stay.
    if (!manual_)
        due_.clear();
}

void ConnectAttempts::advance(qint64 ms)
{
    {
        std::lock_guard lock(mutex_);
        if (!manual_)
            return;
        manualNow_ += ms;
    }
    // Called after this object's lock is released, because reportDue() takes the core's lock
    // first.
    reportDue();
}

void ConnectAttempts::run()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Waits without a timeout until begin(), setManualClock() or the destructor notifies.
        if (manual_ || due_.isEmpty()) {
            wake_.wait(lock);
            continue;
        }
        qint64 next = std::numeric_limits<qint64>::max();
        for (const qint64 at : std::as_const(due_))
            next = std::min(next, at);
        // Sleeps until the earliest deadline; a wake from begin() loops back and recomputes it, so
        // a newly added earlier deadline is honoured.
        const qint64 wait = next - now();
        if (wait > 0) {
            wake_.wait_for(lock, std::chrono::milliseconds(wait));
            continue;
        }
        // Released before reportDue() so that the core's lock is always taken before this one.
        lock.unlock();
        reportDue();
        lock.lock();
    }
}

void ConnectAttempts::reportDue()
{
    std::lock_guard coreLock(core_.mutex());
    std::lock_guard lock(mutex_);
    const qint64 at = now();
    for (auto it = due_.begin(); it != due_.end();) {
        if (it.value() > at) {
            ++it;
            continue;
        }
        const Core::Session* s = core_.session(it.key());
        // Only a session with no simulated peer and an open stream port is told, as [0, event
        // text]; an entry whose session is gone is just removed.
        if (s && !s->sim && s->streamPort)
            core_.postSuccess(s->streamPort, CoreValue(std::vector<CoreValue> {qint64(0), QString::fromUtf8(failureEvent())}));
        it = due_.erase(it);
    }
}
