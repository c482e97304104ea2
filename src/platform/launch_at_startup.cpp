/*
 * Registers the program to start at login. On Windows it writes the quoted path under the user's
 * Run key; elsewhere it writes an XDG .desktop entry atomically into the autostart folder. The
 * entry's file name is sanitised, and the Exec value is escaped twice. isEnabled checks only that
 * an entry exists, not what it points at.
 */
#include "launch_at_startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// A file name that cannot leave the autostart folder.
QString safeName(const QString& appName)
{
    QString out;
    // Each character other than a letter, digit, '-' or '_' becomes '_', so "My App/../x" gives
    // "My_App____x", which stays inside the folder.
    for (QChar c : appName)
        out += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            ? c
            : QLatin1Char('_');
    // An empty name would otherwise give a file named just ".desktop".
    if (out.isEmpty())
        out = QStringLiteral("app");
    return out;
}

#ifdef Q_OS_WIN
const char* kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
#endif

} // namespace

QString LaunchAtStartup::autostartEntryPath(const QString& appName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + safeName(appName) + QStringLiteral(".desktop");
}

QString LaunchAtStartup::desktopExecValue(const QString& appPath)
{
    // Inside a quoted argument, '"', '`', '$' and '\' take a backslash; in
    // the file itself a backslash is written twice once more.
    QString quoted;
    for (QChar c : appPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // For /opt/a$b the loop gives /opt/a\$b, doubling gives /opt/a\\$b, and the value returned is
    // that in double quotes.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // In Exec a '%' starts a field code, so a literal one is written "%%".
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void LaunchAtStartup::enable(const QString& appName, const QString& appPath)
{
    // A newline would end the Name or Exec line and start a new key in the entry.
    if (appPath.isEmpty() || appPath.contains(QLatin1Char('\n')) || appName.contains(QLatin1Char('\n')))
        throw std::runtime_error("no usable program path");
#ifdef Q_OS_WIN
    QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    run.setValue(appName, QLatin1Char('"') + QDir::toNativeSeparators(appPath) + QLatin1Char('"'));
    run.sync();
    if (run.status() != QSettings::NoError)
        throw std::runtime_error("cannot write the Run key");
#else
    const QString path = autostartEntryPath(appName);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create the autostart folder");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path).toStdString());
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + appName
        + QStringLiteral("\nExec=") + desktopExecValue(appPath)
        + QStringLiteral("\nX-GNOME-Autostart-enabled=true\nHidden=false\nNoDisplay=false\n");
    f.write(entry.toUtf8());
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // any earlier entry as it was.
    if (!f.commit())
        throw std::runtime_error(("cannot write " + path).toStdString());
#endif
}

void LaunchAtStartup::disable(const QString& appName)
{
#ifdef Q_OS_WIN
    QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    run.remove(appName);
#else
    QFile::remove(autostartEntryPath(appName));
#endif
}

bool LaunchAtStartup::isEnabled(const QString& appName)
{
#ifdef Q_OS_WIN
    QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
    return run.contains(appName);
#else
    return QFile::exists(autostartEntryPath(appName));
#endif
}
