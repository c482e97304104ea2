/*
 * Stands in for the remote core port in tests. Every getter answers from a public map or field
 * that a test fills beforehand. Each setter or session action appends one line with its name and
 * arguments to calls. Getters leave no trace there, so the list shows only what was asked of the
 * core, in order. The setters of the local UI option, keyboard layout and view style, and the
 * quality-monitor toggle, also change the table a later getter reads. Every task finishes without
 * suspending.
 */
#pragma once

#include "remote_core_port.h"

#include <QMap>
#include <QStringList>

// Answers from its tables and records every call as one line.
class FakeRemoteCore : public RemoteCorePort {
public:
    // One entry per setter or action, in the order they ran, such as "setLocalUiOption k v" or
    // "sessionSwitchDisplay 2"; tests compare against this list.
    QStringList calls;
    QMap<QString, QString> userDefault;
    QMap<QString, QString> local;
    QMap<QString, QString> localUi;
    QMap<QString, QString> options;
    QString defaultVideoDir = QStringLiteral("/home/u/Videos");
    QString homeDir = QStringLiteral("/home/u");
    bool grabsKeyboard = false;
    QString kbLayout;
    // A stored keyboard layout the core refuses to change.
    bool refuseKbLayout = false;
    // Empty until a test or sessionSetViewStyle sets it; sessionGetViewStyle answers with it for
    // any session id.
    std::optional<QString> viewStyle;
    QMap<QString, bool> toggles;

    // A key missing from the table answers with an empty string, and the same holds for the two
    // lookups below.
    QString mainGetUserDefaultOption(const QString& key) override { return userDefault.value(key); }
    QString mainGetLocalOption(const QString& key) override { return local.value(key); }
    QString getLocalUiOption(const QString& key) override { return localUi.value(key); }
    QCoro::Task<> setLocalUiOption(QString key, QString value) override
    {
        calls << "setLocalUiOption " + key + " " + value;
        localUi.insert(key, value);
        co_return;
    }
    QCoro::Task<QString> mainGetOption(QString key) override
    {
        QString v = options.value(key);
        co_return v;
    }
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override
    {
        QString v = defaultVideoDir;
        co_return v;
    }
    QCoro::Task<QString> mainGetHomeDir() override
    {
        QString v = homeDir;
        co_return v;
    }
    bool mainStartGrabKeyboard() override { return grabsKeyboard; }
    QCoro::Task<> hostStopSystemKeyPropagate(bool stopped) override
    {
        calls << QStringLiteral("hostStopSystemKeyPropagate %1").arg(stopped);
        co_return;
    }
    QCoro::Task<> pluginSyncUi(QString syncTo) override
    {
        calls << "pluginSyncUi " + syncTo;
        co_return;
    }
    QString getLocalKbLayoutType() override { return kbLayout; }
    QCoro::Task<> setLocalKbLayoutType(QString type) override
    {
        calls << "setLocalKbLayoutType " + type;
        // When refused, the request still shows in calls but kbLayout keeps its old value, so a
        // following getLocalKbLayoutType reads the old layout.
        if (!refuseKbLayout)
            kbLayout = type;
        co_return;
    }
    QCoro::Task<> setCurSessionId(QUuid sessionId) override
    {
        calls << "setCurSessionId " + sessionId.toString(QUuid::WithoutBraces);
        co_return;
    }
    QCoro::Task<> sessionLockScreen(QUuid sessionId) override
    {
        calls << "sessionLockScreen " + sessionId.toString(QUuid::WithoutBraces);
        co_return;
    }
    QCoro::Task<> sessionCtrlAltDel(QUuid sessionId) override
    {
        calls << "sessionCtrlAltDel " + sessionId.toString(QUuid::WithoutBraces);
        co_return;
    }
    QCoro::Task<std::optional<QString>> sessionGetViewStyle(QUuid) override
    {
        std::optional<QString> v = viewStyle;
        co_return v;
    }
    QCoro::Task<> sessionSetViewStyle(QUuid, QString style) override
    {
        calls << "sessionSetViewStyle " + style;
        viewStyle = style;
        co_return;
    }
    QCoro::Task<> sessionToggleQualityMonitor(QUuid) override
    {
        calls << "sessionToggleQualityMonitor";
        // A missing key reads as false, so the first toggle stores true and the second stores
        // false again.
        toggles["show-quality-monitor"] = !toggles.value("show-quality-monitor");
        co_return;
    }
    QCoro::Task<> sessionSwitchDisplay(QUuid, int display) override
    {
        calls << QStringLiteral("sessionSwitchDisplay %1").arg(display);
        co_return;
    }
    bool sessionGetToggleOptionSync(QUuid, const QString& key) override { return toggles.value(key); }
    void sessionEnterOrLeave(QUuid, bool enter) override { calls << QStringLiteral("sessionEnterOrLeave %1").arg(enter); }
};
