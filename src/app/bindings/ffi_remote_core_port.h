/*
 * Declares the remote-desktop window's core port: its plain QString and bool methods answer at
 * once, while its QCoro::Task methods must be awaited for their result. Calls that act on one
 * session take that session's QUuid.
 */
#pragma once

#include "remote_core_port.h"

// The remote-desktop window's core operations over the instance's bridge.
class FfiRemoteCorePort : public RemoteCorePort {
public:
    QString mainGetUserDefaultOption(const QString& key) override;
    QString mainGetLocalOption(const QString& key) override;
    QString getLocalUiOption(const QString& key) override;
    QCoro::Task<> setLocalUiOption(QString key, QString value) override;
    QCoro::Task<QString> mainGetOption(QString key) override;
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override;
    QCoro::Task<QString> mainGetHomeDir() override;
    bool mainStartGrabKeyboard() override;
    QCoro::Task<> hostStopSystemKeyPropagate(bool stopped) override;
    QCoro::Task<> pluginSyncUi(QString syncTo) override;
    QString getLocalKbLayoutType() override;
    QCoro::Task<> setLocalKbLayoutType(QString type) override;
    QCoro::Task<> setCurSessionId(QUuid sessionId) override;
    QCoro::Task<> sessionLockScreen(QUuid sessionId) override;
    QCoro::Task<> sessionCtrlAltDel(QUuid sessionId) override;
    // The awaited result is an optional, so the caller has to handle an absent view style as well
    // as a string.
    QCoro::Task<std::optional<QString>> sessionGetViewStyle(QUuid sessionId) override;
    QCoro::Task<> sessionSetViewStyle(QUuid sessionId, QString style) override;
    QCoro::Task<> sessionToggleQualityMonitor(QUuid sessionId) override;
    QCoro::Task<> sessionSwitchDisplay(QUuid sessionId, int display) override;
    // Answers at once without awaiting, unlike the other session calls, so callers can use it
    // outside a coroutine.
    bool sessionGetToggleOptionSync(QUuid sessionId, const QString& key) override;
    void sessionEnterOrLeave(QUuid sessionId, bool enter) override;
};
