/*
 * Runs ModelTimers on QTimers parented to owner_, keyed in timers_ by ids that only grow; a
 * one-shot timer drops its own entry when it fires, stop drops any.
 */
#include "qt_model_timers.h"

#include <QDateTime>
#include <QTimer>

QtModelTimers::QtModelTimers() = default;

QtModelTimers::~QtModelTimers() = default; // owner_ deletes the timers

int QtModelTimers::start(int ms, bool repeat, std::function<void()> callback)
{
    const int id = ++nextId_;
    auto* t = new QTimer(&owner_);
    t->setSingleShot(!repeat);
    t->setInterval(ms);
    timers_[id] = t;
    QObject::connect(t, &QTimer::timeout, t, [this, id, repeat, callback = std::move(callback)] {
        // The entry goes before the callback runs, so a stop(id) from inside it finds nothing;
        // deleteLater keeps the firing timer alive until this slot returns.
        if (!repeat) {
            auto it = timers_.find(id);
            if (it != timers_.end()) {
                it->second->deleteLater();
                timers_.erase(it);
            }
        }
        auto cb = callback; // the timer may go while the callback runs
        cb();
    });
    t->start();
    return id;
}

void QtModelTimers::stop(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

qint64 QtModelTimers::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
