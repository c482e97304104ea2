#pragma once

#include <QString>
#include <QtDebug>

#include <qcoro/qcorotask.h>

#include <exception>

// Starts a task without waiting for it; what it throws ends up as a debug
// line prefixed by `what`, never as an unhandled exception on the UI loop.
inline QCoro::Task<> runDetachedTask(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception& e) {
        qDebug().noquote() << what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << what + QStringLiteral(" failed");
    }
}

inline void runDetached(QCoro::Task<> task, const QString& what)
{
    (void)runDetachedTask(std::move(task), what);
}
