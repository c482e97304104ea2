/*
 * Starts a repeating timer whose callback also runs once right away, through a zero-delay single
 * shot that is independent of the timer.
 */
#include "periodic_timer.h"

#include <QTimer>

QTimer* periodic_immediate(std::chrono::milliseconds period, std::function<QCoro::Task<>()> callback, QObject* parent)
{
    QTimer::singleShot(0, [callback] { callback(); });
    auto* timer = new QTimer(parent);
    timer->setInterval(period);
    QObject::connect(timer, &QTimer::timeout, timer, [callback] { callback(); });
    timer->start();
    return timer;
}
