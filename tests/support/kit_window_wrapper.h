#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testing {

// Session windows that a test starts through the multi-window kit, each
// through a wrapper script that keeps the window's log and how its process
// ended: its exit status, 128 + N when a signal N ended it. The window's
// kit id is its second argument ("multi_window", id, arguments).
class KitWindowWrapper {
public:
    // Writes the wrapper `script`, which runs `program`, and keeps the
    // logs and statuses in `logs`; false when it cannot be written.
    bool write(const QString& script, const QString& program, const QString& logs)
    {
        logs_ = logs;
        QDir().mkpath(logs);
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray dir = QFile::encodeName(logs);
        f.write("#!/bin/sh\n'" + QFile::encodeName(program) + "' \"$@\" 2>>'" + dir + "/window-'\"$2\".log\necho $? > '" + dir
                + "/status-'\"$2\"\n");
        f.close();
        return QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The window's exit status once its process has ended; empty before.
    QString statusOf(int windowId) const
    {
        QFile f(logs_ + QStringLiteral("/status-%1").arg(windowId));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    // The end of what the window printed.
    QByteArray logOf(int windowId) const
    {
        QFile f(logs_ + QStringLiteral("/window-%1.log").arg(windowId));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(3000) : QByteArray();
    }

private:
    QString logs_;
};

} // namespace testing
