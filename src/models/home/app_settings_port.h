#pragma once

#include "app_info.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <utility>

// What the settings page reaches outside itself: the core's options, the
// start-with-the-system registration, the update check and the window's
// dialogs and toasts. Bound at the root; tests record it. Calls fail by
// throwing.
class AppSettingsPort {
public:
    virtual ~AppSettingsPort() = default;
    virtual QCoro::Task<QString> mainGetOption(QString key) = 0;
    virtual QCoro::Task<> mainSetOption(QString key, QString value) = 0;
    virtual QCoro::Task<QString> mainGetUserDefaultOption(QString key) = 0;
    virtual QCoro::Task<> mainSetUserDefaultOption(QString key, QString value) = 0;
    virtual QCoro::Task<QString> mainDefaultVideoSaveDirectory() = 0;
    virtual bool folderExists(const QString& path) = 0;
    // Creates the folder; its parent must exist. False when that failed.
    virtual bool makeFolder(const QString& path) = 0;

    // The registration under the program's name and path.
    virtual bool launchAtStartEnabled() = 0;
    virtual void enableLaunchAtStart() = 0;
    virtual void disableLaunchAtStart() = 0;

    virtual QCoro::Task<AppInfo::UpdateCheck> checkUpdate() = 0;
    virtual void showLoading(const QString& text) = 0;
    virtual void dismissAllDialogs() = 0;
    virtual void toast(const QString& text) = 0;
    virtual void openUrl(const QUrl& url) = 0;
};
