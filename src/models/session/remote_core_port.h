#pragma once

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

// The core operations of a remote-desktop window: its tab page, its remote
// pages, their toolbars and the keyboard-layout question. The window's root
// binds the bridge; tests bind a recording fake. Errors are thrown as the
// bridge throws them.
class RemoteCorePort {
public:
    virtual ~RemoteCorePort() = default;

    virtual QString mainGetUserDefaultOption(const QString& key) = 0;
    virtual QString mainGetLocalOption(const QString& key) = 0;
    virtual QString getLocalUiOption(const QString& key) = 0;
    virtual QCoro::Task<> setLocalUiOption(QString key, QString value) = 0;
    virtual QCoro::Task<QString> mainGetOption(QString key) = 0;
    virtual QCoro::Task<QString> mainDefaultVideoSaveDirectory() = 0;
    virtual QCoro::Task<QString> mainGetHomeDir() = 0;
    // True when the core grabs the keyboard itself.
    virtual bool mainStartGrabKeyboard() = 0;
    virtual QCoro::Task<> hostStopSystemKeyPropagate(bool stopped) = 0;
    virtual QCoro::Task<> pluginSyncUi(QString syncTo) = 0;
    virtual QString getLocalKbLayoutType() = 0;
    virtual QCoro::Task<> setLocalKbLayoutType(QString type) = 0;

    virtual QCoro::Task<> setCurSessionId(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionLockScreen(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionCtrlAltDel(QUuid sessionId) = 0;
    virtual QCoro::Task<std::optional<QString>> sessionGetViewStyle(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionSetViewStyle(QUuid sessionId, QString style) = 0;
    // Flips the session toggle "show-quality-monitor".
    virtual QCoro::Task<> sessionToggleQualityMonitor(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionSwitchDisplay(QUuid sessionId, int display) = 0;
    virtual bool sessionGetToggleOptionSync(QUuid sessionId, const QString& key) = 0;
    virtual void sessionEnterOrLeave(QUuid sessionId, bool enter) = 0;
};
