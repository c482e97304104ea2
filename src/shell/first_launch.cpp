/*
 * Runs the start-at-login registration once, guarded by a preferences flag that defaults to true.
 */
#include "first_launch.h"

#include "preferences_store.h"

#include <QtDebug>

#include <exception>

bool configFirstLaunch(const FirstLaunchSetup& setup)
{
    const QString key = QString::fromLatin1(kAppFirstLaunchKey);
    try {
        // The store must be non-null.
        const bool first = setup.store->getBool(key, true);
        qDebug().noquote() << "configFirstLaunch = " + QString::fromLatin1(first ? "true" : "false");
        if (!first)
            return false;
        setup.registerAtLogin(setup.appName(), setup.appPath());
        // The flag is cleared only after registerAtLogin has returned.
        setup.store->setValue(key, false);
        qDebug() << "configFirstLaunch success";
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "configFirstLaunch faied" << e.what();
    }
    return false;
}
