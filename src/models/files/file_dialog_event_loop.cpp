/*
 * Answers queued overwrite questions: onReady starts a ModelTimers timer, and a tick that finds
 * questions waiting stops it and runs pass, which hands them to the handler one at a time and
 * starts the timer again afterwards unless close came first. A weak copy of alive_ lets the tick
 * and a suspended pass see that the loop is gone.
 */
#include "file_dialog_event_loop.h"

#include "model_timers.h"

#include <QDebug>

#include <exception>

FileDialogEventLoop::FileDialogEventLoop(std::shared_ptr<ModelTimers> timers, Handler handler) :
    timers_(std::move(timers)),
    handler_(std::move(handler))
{
}

FileDialogEventLoop::~FileDialogEventLoop()
{
    close();
}

void FileDialogEventLoop::onReady()
{
    closed_ = false;
    // A running timer or an ongoing pass restarts the timer itself, so starting one here would let
    // passes overlap.
    if (timerId_ != 0 || inPass_)
        return;
    startTimer();
}

void FileDialogEventLoop::close()
{
    closed_ = true;
    if (timerId_ != 0)
        timers_->stop(timerId_);
    timerId_ = 0;
}

void FileDialogEventLoop::startTimer()
{
    std::weak_ptr<bool> alive = alive_;
    timerId_ = timers_->start(tickMs, true, [this, alive] {
        if (alive.expired() || events_.empty())
            return;
        // Stopped before the pass, so no tick starts a second pass while this one awaits the
        // handler.
        timers_->stop(timerId_);
        timerId_ = 0;
        pass();
    });
}

QCoro::Task<> FileDialogEventLoop::pass()
{
    std::weak_ptr<bool> alive = alive_;
    inPass_ = true;
    while (!events_.empty()) {
        // Each question carries the choice remembered so far in this pass, which the handler may
        // set for the ones after it.
        Event e {std::move(events_.front()), overrideConfirm, skip};
        events_.pop_front();
        qDebug().noquote() << "FileDialogEventLoop: consuming<jobId: " + e.data.value(QStringLiteral("id")).toString()
                + " overrideConfirm: "
                + (overrideConfirm ? (*overrideConfirm ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null"))
                + ", skip: " + (skip ? QStringLiteral("true") : QStringLiteral("false")) + ">";
        try {
            auto handled = handler_(std::move(e));
            co_await std::move(handled);
        } catch (const std::exception& ex) {
            // One bad question must not stop the answers to the others.
            qDebug().noquote() << "FileDialogEventLoop: " + QString::fromUtf8(ex.what());
        }
        // The loop was destroyed while the handler ran, so no member may be touched.
        if (alive.expired())
            co_return;
        if (closed_)
            break;
    }
    overrideConfirm.reset();
    skip = false;
    inPass_ = false;
    if (!closed_)
        startTimer();
}
