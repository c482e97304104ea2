/*
 * Test doubles for the device list: FakeDeviceListCore stands in for the core and
 * RecordingDeviceListUi stands in for the UI. Each core call appends a text line to `calls`
 * through step. step throws std::runtime_error when the first word of that line is in `failing`,
 * before the call changes any field. Answers come from the public fields aliases, favs and
 * permanentPassword, and the setters write those same fields, so a later read sees what was
 * stored. The UI double only records what it is asked to show or do, and reports signedInFlag as
 * the sign-in state.
 */
#pragma once

#include "device_list_core_port.h"
#include "device_list_ui_port.h"
#include "fake_core_events.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <stdexcept>

// Records every call as "name arg..." and answers from its fields; an
// operation named in `failing` throws instead. Events reach the handlers
// registered with it through `events.deliver`.
class FakeDeviceListCore : public DeviceListCorePort {
public:
    // Holds the handlers registered below, and a test fires events at them through it.
    FakeCoreEvents events;
    QStringList calls;
    // Holds operation names, matched against the first word of each recorded call (e.g.
    // "mainStoreFav"), whose calls throw.
    QSet<QString> failing;
    QHash<QString, QString> aliases;
    QStringList favs;
    QString permanentPassword = QStringLiteral("perm-pass");

    bool registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler) override
    {
        return events.registerEventHandler(eventName, handlerName, std::move(handler));
    }
    void unregisterEventHandler(const QString& eventName, const QString& handlerName) override
    {
        events.unregisterEventHandler(eventName, handlerName);
    }
    QCoro::Task<> mainLoadRecentPeers() override
    {
        step(QStringLiteral("mainLoadRecentPeers"));
        co_return;
    }
    QCoro::Task<QString> mainGetPeerOption(QString id, QString key) override
    {
        step(QStringLiteral("mainGetPeerOption ") + id + QLatin1Char(' ') + key);
        // Only the "alias" key answers; another key, or an id with no alias, gives an empty
        // string. With aliases {"42": "Bob"}, mainGetPeerOption("42", "alias") gives "Bob".
        co_return QString(key == QLatin1String("alias") ? aliases.value(id) : QString());
    }
    QCoro::Task<> mainSetPeerAlias(QString id, QString alias) override
    {
        // The brackets keep an empty alias visible in the record: "mainSetPeerAlias 42 []".
        step(QStringLiteral("mainSetPeerAlias ") + id + QStringLiteral(" [") + alias + QLatin1Char(']'));
        // This line is reached only if step did not throw, so a failing call leaves aliases as it
        // was.
        aliases[id] = alias;
        co_return;
    }
    QCoro::Task<QStringList> mainGetFav() override
    {
        step(QStringLiteral("mainGetFav"));
        co_return QStringList(favs);
    }
    QCoro::Task<> mainStoreFav(QStringList list) override
    {
        // A list {"a", "b"} records "mainStoreFav a,b"; an empty list records "mainStoreFav " with
        // the trailing space.
        step(QStringLiteral("mainStoreFav ") + list.join(QLatin1Char(',')));
        favs = list;
        co_return;
    }
    QCoro::Task<> mainRemovePeer(QString id) override
    {
        step(QStringLiteral("mainRemovePeer ") + id);
        co_return;
    }
    QCoro::Task<QString> mainGetPermanentPassword() override
    {
        step(QStringLiteral("mainGetPermanentPassword"));
        co_return QString(permanentPassword);
    }

private:
    void step(const QString& call)
    {
        calls << call;
        // section(' ', 0, 0) takes the text before the first space, so "mainRemovePeer 42" is
        // matched as "mainRemovePeer"; the call is recorded before it can throw.
        if (failing.contains(call.section(QLatin1Char(' '), 0, 0)))
            throw std::runtime_error("the core refused");
    }
};

class RecordingDeviceListUi : public DeviceListUiPort {
public:
    QStringList calls;
    bool signedInFlag = false;
    bool signedIn() override { return signedInFlag; }
    void showLogin() override { calls << QStringLiteral("login"); }
    QCoro::Task<> connect(QString id, bool isFileTransfer) override
    {
        calls << QStringLiteral("connect %1 ft=%2").arg(id).arg(isFileTransfer);
        co_return;
    }
    void toast(const QString& text) override { calls << QStringLiteral("toast ") + text; }
    void copyText(const QString& text) override { calls << QStringLiteral("copy ") + text; }
};
