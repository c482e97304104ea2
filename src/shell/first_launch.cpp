#include "first_launch.h"

#include "launch_at_startup.h"
#include "preferences_store.h"

#include <QCoreApplication>
#include <QtDebug>

#include <exception>

FirstLaunchSetup FirstLaunchSetup::platformDefault()
{
    FirstLaunchSetup s;
    s.store = &PreferencesStore::instance();
    s.appName = [] { return QCoreApplication::applicationName(); };
    s.appPath = [] { return QCoreApplication::applicationFilePath(); };
    s.registerAtLogin = [](const QString& name, const QString& path) { LaunchAtStartup::enable(name, path); };
    return s;
}

bool configFirstLaunch(const FirstLaunchSetup& setup)
{
    const QString key = QString::fromLatin1(kAppFirstLaunchKey);
    try {
        const bool first = setup.store->getBool(key, true);
        qDebug().noquote() << "configFirstLaunch = " + QString::fromLatin1(first ? "true" : "false");
        if (!first)
            return false;
        setup.registerAtLogin(setup.appName(), setup.appPath());
        setup.store->setValue(key, false);
        qDebug() << "configFirstLaunch success";
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "configFirstLaunch faied" << e.what();
    }
    return false;
}
