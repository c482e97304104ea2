#include "process_waiter.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QProcess>
#else
#include <unistd.h>
#endif

ProcessWaiter::ProcessWaiter(Probe probe, Sleeper sleeper, int maxChecks, int intervalMs) :
    probe_(std::move(probe)), sleeper_(std::move(sleeper)), maxChecks_(maxChecks), intervalMs_(intervalMs)
{
}

bool ProcessWaiter::waitForEnd()
{
    checks_ = 0;
    while (checks_ < maxChecks_) {
        // A listing of the processes may be no snapshot (/proc is not): a
        // process of the program that starts another of it and ends can be
        // gone by the time the listing comes to it, while the one it
        // started came too late to be listed. The end holds once a second
        // check, begun after the first, misses the program too.
        if (!probe_() && !probe_())
            return true;
        qDebug() << "Main program not end";
        sleeper_(intervalMs_);
        ++checks_;
    }
    qDebug() << "wait end, terminate update.exe";
    return false;
}

#ifdef Q_OS_WIN
bool ProcessWaiter::isProcessRunning(const QString& programPath)
{
    const QString name = QFileInfo(programPath).fileName();
    QProcess tasklist;
    tasklist.start(QStringLiteral("tasklist"), {QStringLiteral("/FI"), QStringLiteral("imagename eq ") + name});
    tasklist.waitForFinished(kCheckTimeoutMs);
    const QString output = QString::fromLocal8Bit(tasklist.readAllStandardOutput());
    qDebug() << output;
    return output.contains(QLatin1String("PID")) && output.contains(name);
}
#else
bool ProcessWaiter::isProcessRunning(const QString& programPath)
{
    QFileInfo target(programPath);
    const QString wanted = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    const QString deleted = QStringLiteral(" (deleted)");
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == qint64(::getpid()))
            continue;
        // Processes of other users cannot be read; the main program is ours.
        QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (exe.endsWith(deleted))
            exe.chop(deleted.size());
        if (!exe.isEmpty() && exe == wanted) {
            qDebug() << "running:" << wanted << "pid" << pid;
            return true;
        }
    }
    qDebug() << "not running:" << wanted;
    return false;
}
#endif
