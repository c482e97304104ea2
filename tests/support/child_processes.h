#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

namespace testing {

// The running (not zombie) children of `parent` whose executable is
// `program` or, with `byName`, has its file name: the window processes a
// main instance started, or the program a launcher started.
inline QList<int> childrenOf(qint64 parent, const QString& program, bool byName = false)
{
    QList<int> out;
    const QString exe = byName ? QFileInfo(program).fileName() : QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString s = QString::fromUtf8(stat.readAll());
        const QStringList fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z" || fields[1].toLongLong() != parent)
            continue;
        const QFileInfo running("/proc/" + entry + "/exe");
        if ((byName ? QFileInfo(running.symLinkTarget()).fileName() : running.canonicalFilePath()) == exe)
            out << pid;
    }
    return out;
}

// Ends a main instance and then the window processes it had started
// (looked up first: once it is gone they are no longer its children).
inline void stopWithWindows(QProcess& main, const QString& program)
{
    if (main.state() == QProcess::NotRunning)
        return;
    const QList<int> windows = childrenOf(main.processId(), program);
    main.terminate();
    if (!main.waitForFinished(10000))
        main.kill();
    main.waitForFinished(5000);
    for (int child : windows)
        ::kill(child, SIGTERM);
}

} // namespace testing
