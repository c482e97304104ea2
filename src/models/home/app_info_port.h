#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

struct UpdatePanelContent;

// What the main window's background operations reach outside themselves:
// the core's options and server check, the service, the plugins, the
// API-server user and the window's toasts and panels. Bound at the root;
// tests record it. The task-returning calls fail by throwing.
class AppInfoPort {
public:
    virtual ~AppInfoPort() = default;
    virtual QCoro::Task<QString> mainTestIfValidServer(QString server) = 0;
    virtual QCoro::Task<QString> mainGetOption(QString key) = 0;
    virtual QCoro::Task<> mainSetOption(QString key, QString value) = 0;
    // Signs the API-server user out.
    virtual QCoro::Task<> logOutApiUser() = 0;
    // Started and not waited for.
    virtual void startService() = 0;
    virtual void pluginSyncUi(QString syncTo) = 0;
    virtual void pluginListReload() = 0;
    virtual void toast(const QString& text) = 0;
    virtual void showUpdatePanel(const UpdatePanelContent& content) = 0;
};
