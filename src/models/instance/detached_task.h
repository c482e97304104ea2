#pragma once

#include <QDebug>
#include <qcoro/qcorotask.h>

#include <exception>

// Starts `task` without waiting for it; what it throws ends it with a debug
// line instead of reaching the event loop.
inline QCoro::Task<> runDetached(QCoro::Task<> task, const char* what)
{
    try {
        co_await task;
    } catch (const std::exception& e) {
        qDebug().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qDebug().noquote() << what << "failed";
    }
}
