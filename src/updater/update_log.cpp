#include "update_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct LogTarget {
    QString folder;
    QString fileName;
    qint64 sizeLimit = 0;
};

// Static objects exist before main, so messages raised early still find a lock.
QMutex logMutex;
LogTarget logTarget;

const char* tagFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "[Debug] ";
    case QtWarningMsg:
        return "[Warning] ";
    case QtCriticalMsg:
        return "[Critical] ";
    case QtFatalMsg:
        return "[Fatal] ";
    case QtInfoMsg:
        return "[Info] ";
    }
    return "[Debug] ";
}

QString pathLocked()
{
    if (logTarget.fileName.isEmpty())
        return {};
    return QDir::toNativeSeparators(logTarget.folder + QLatin1Char('/') + logTarget.fileName);
}

} // namespace

QString logFileNameFor(const QDateTime& start)
{
    return QStringLiteral("update_") + start.toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral(".log");
}

void initLog()
{
    setLogTarget(QCoreApplication::applicationDirPath(),
                 logFileNameFor(QDateTime::currentDateTime()), kLogSizeLimit);
}

void setLogTarget(const QString& folder, const QString& fileName, qint64 sizeLimit)
{
    QMutexLocker lock(&logMutex);
    logTarget = LogTarget {folder, fileName, sizeLimit};
}

QString logFilePath()
{
    QMutexLocker lock(&logMutex);
    return pathLocked();
}

void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&logMutex);
    const QString path = pathLocked();
    if (path.isEmpty())
        return;
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));

    // Checked before writing, so a file may pass the limit by one line; the
    // next message then rotates it. Failures here are not reported: the
    // handler just appends to whatever file is then at the path.
    const QFileInfo info(path);
    if (info.exists() && info.size() > logTarget.sizeLimit) {
        const QString old = path + QStringLiteral(".1");
        QFile::remove(old);
        QFile::rename(path, old);
        QFile created(path);
        if (created.open(QIODevice::WriteOnly))
            created.close();
    }

    const QString contextText = QStringLiteral("[file:%1][function:%2][line:%3]")
                                    .arg(QString::fromUtf8(context.file ? context.file : ""),
                                         QString::fromUtf8(context.function ? context.function : ""))
                                    .arg(context.line);
    QByteArray line = time.toLocal8Bit();
    line += tagFor(type);
    line += message.toLocal8Bit();
    line += contextText.toLocal8Bit();
    line += '\n';

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // the line is lost; the update goes on
    file.write(line);
    file.flush();
    file.close();
}
