/*
 * Reads facts about this computer through Qt; the name, the Documents folder and the Windows build
 * throw std::runtime_error when unavailable, and the locale name always returns.
 */
#include "device_info.h"

#include <QLocale>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <stdexcept>

QString DeviceInfo::computerName()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        throw std::runtime_error("the computer name is not available");
    return name;
}

QString DeviceInfo::documentsFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        throw std::runtime_error("no Documents folder is known for this user");
    return dir;
}

QString DeviceInfo::localeName()
{
    QString name = QLocale::system().name();
    // QLocale writes "zh_CN"; the dash form "zh-CN" is returned.
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}

int DeviceInfo::windowsBuildNumber()
{
#ifdef Q_OS_WIN
    // "10.0.19045": major, minor, build.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    bool ok = false;
    // With fewer than three parts ok stays false, so a kernel version of "10.0" throws instead of
    // giving 0; "10.0.19045" gives 19045.
    const int build = parts.size() >= 3 ? parts.at(2).toInt(&ok) : 0;
    if (!ok)
        throw std::runtime_error("the Windows build number is not available");
    return build;
#else
    return 0;
#endif
}
