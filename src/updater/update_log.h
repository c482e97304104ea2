#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One log file per run, beside the program. Every message of every thread goes
// through logMessageHandler, which serialises them and rotates the file once it
// has grown past the size limit.

inline constexpr qint64 kLogSizeLimit = 31457280; // 30 MiB

// "update_" + start time + ".log"
QString logFileNameFor(const QDateTime& start);

// Program folder, file name of this run, rotation limit.
void initLog();
void setLogTarget(const QString& folder, const QString& fileName, qint64 sizeLimit);

// Full path of the current log file; empty before setLogTarget.
QString logFilePath();

void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
