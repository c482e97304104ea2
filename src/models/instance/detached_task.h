#pragma once

#include <QString>
#include <QtDebug>

#include <qcoro/qcorotask.h>

#include <exception>

// The one way to start work without waiting for it: what the task throws
// ends up as the debug line "<what> failed: <reason>", never as an
// unhandled exception on the UI loop.

// Awaits task and logs its failure; for a caller that waits for several
// such tasks together.
inline QCoro::Task<> runDetachedTask(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << what + QStringLiteral(" failed");
    }
}

// Starts task and returns at once.
inline void runDetached(QCoro::Task<> task, const QString& what)
{
    (void)runDetachedTask(std::move(task), what);
}
