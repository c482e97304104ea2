/*
 * Doubles for the server side: FakeServerCore answers core calls from public fields, and
 * FakeServerWindow records window actions. Every FakeServerCore call except mainGetLocalOption and
 * cmCanElevate appends a line "name arg..." to `calls`, which callsNamed filters by prefix. Some
 * fields steer timing and failure. connectStatusDelayMs makes mainGetConnectStatus suspend before
 * it answers. failSetOption and failClickTime make their calls throw after recording.
 * whileChecking runs inside cmCheckClientsLength before the answer is decided. The callback the
 * model installs is kept in eventCallback, so a test pushes events by calling it with an event
 * map.
 */
#pragma once

#include "server_core_port.h"
#include "server_window_port.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>
#include <utility>

// Records every core call as "name arg..." and answers from its fields.
class FakeServerCore : public ServerCorePort {
public:
    // What setEventCallback handed in.
    std::function<QCoro::Task<>(const QVariantMap& event)> eventCallback;
    // The handler is kept rather than called, so events reach the model only when a test invokes
    // eventCallback.
    void setEventCallback(std::function<QCoro::Task<>(const QVariantMap& event)> handler) override
    {
        calls << QStringLiteral("setEventCallback");
        eventCallback = std::move(handler);
    }
    QStringList calls;
    QString connectStatus = QStringLiteral("{\"status_num\":1}");
    // At zero or below, mainGetConnectStatus answers at once; above zero, it sleeps that many
    // milliseconds first, so other calls can run while it waits.
    int connectStatusDelayMs = 0;
    QString temporaryPassword = QStringLiteral("abc123");
    QHash<QString, QString> options;
    QString permanentPassword;
    // When false, mainSetPermanentPassword is recorded but permanentPassword keeps its old value,
    // so a read-back shows the change did not take.
    bool keepPermanentPassword = true;
    // Makes every mainSetOption throw.
    bool failSetOption = false;
    QString myId = QStringLiteral("123456789");
    QString clientsState = QStringLiteral("[]");
    // The core's client count for the length check; none: it matches.
    std::optional<int> coreClients;
    // Runs once the length check has gone out and before the core answers:
    // what it delivers came while the check was on its way.
    std::function<void()> whileChecking;
    double clickTime = 0;
    bool failClickTime = false;
    bool canElevate = false;
    QHash<QString, QString> localOptions;

    // The prefix is read as a regular expression anchored at the start; "cm" matches "cmLoginRes 3
    // 1" but not "mainStartService".
    QStringList callsNamed(const QString& prefix) const { return calls.filter(QRegularExpression(QStringLiteral("^") + prefix)); }

    QCoro::Task<bool> optionSynced() override
    {
        calls << QStringLiteral("optionSynced");
        co_return true;
    }
    QCoro::Task<QString> mainGetConnectStatus() override
    {
        calls << QStringLiteral("mainGetConnectStatus");
        if (connectStatusDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(connectStatusDelayMs));
        co_return QString(connectStatus); // a copy: QCoro moves what it is given
    }
    QCoro::Task<QString> mainGetOption(QString key) override
    {
        calls << QStringLiteral("mainGetOption ") + key;
        co_return QString(options.value(key));
    }
    QCoro::Task<> mainSetOption(QString key, QString value) override
    {
        calls << QStringLiteral("mainSetOption %1=%2").arg(key, value);
        // The call is recorded before the throw, so `calls` shows the attempt while options stays
        // unchanged.
        if (failSetOption)
            throw std::runtime_error("the core refused the option");
        options[key] = value;
        co_return;
    }
    // Synchronous and not recorded; a key never set gives an empty string.
    QString mainGetLocalOption(const QString& key) override { return localOptions.value(key); }
    QCoro::Task<QString> mainGetTemporaryPassword() override
    {
        calls << QStringLiteral("mainGetTemporaryPassword");
        co_return QString(temporaryPassword); // a copy: QCoro moves what it is given
    }
    QCoro::Task<> mainUpdateTemporaryPassword() override
    {
        calls << QStringLiteral("mainUpdateTemporaryPassword");
        co_return;
    }
    QCoro::Task<QString> mainGetPermanentPassword() override
    {
        calls << QStringLiteral("mainGetPermanentPassword");
        co_return QString(permanentPassword); // a copy: QCoro moves what it is given
    }
    QCoro::Task<> mainSetPermanentPassword(QString password) override
    {
        calls << QStringLiteral("mainSetPermanentPassword");
        if (keepPermanentPassword)
            permanentPassword = password;
        co_return;
    }
    QCoro::Task<QString> mainGetMyId() override
    {
        calls << QStringLiteral("mainGetMyId");
        co_return QString(myId); // a copy: QCoro moves what it is given
    }
    QCoro::Task<> mainStartService() override
    {
        calls << QStringLiteral("mainStartService");
        co_return;
    }
    QCoro::Task<> mainStopService() override
    {
        calls << QStringLiteral("mainStopService");
        co_return;
    }
    QCoro::Task<QString> cmGetClientsState() override
    {
        calls << QStringLiteral("cmGetClientsState");
        co_return QString(clientsState); // a copy: QCoro moves what it is given
    }
    QCoro::Task<std::optional<QString>> cmCheckClientsLength(int length) override
    {
        calls << QStringLiteral("cmCheckClientsLength %1").arg(length);
        // std::exchange empties whileChecking before calling it, so the hook runs once; a hook
        // that installs a new one leaves it for the next check.
        if (whileChecking)
            std::exchange(whileChecking, {})();
        // A mismatch answers with a text: coreClients 2 and length 3 give "core has 2". An unset
        // or equal coreClients gives nullopt, the match.
        if (coreClients && *coreClients != length)
            co_return QStringLiteral("core has %1").arg(*coreClients);
        co_return std::nullopt;
    }
    QCoro::Task<int> cmGetClientsLength() override
    {
        calls << QStringLiteral("cmGetClientsLength");
        // An unset coreClients answers 0.
        co_return coreClients.value_or(0);
    }
    // This call and the ones after it hand their line to record and change no field, so tests see
    // them only through `calls`.
    QCoro::Task<> cmLoginRes(int connId, bool res) override { return record(QStringLiteral("cmLoginRes %1 %2").arg(connId).arg(res)); }
    QCoro::Task<> cmCloseConnection(int connId) override { return record(QStringLiteral("cmCloseConnection %1").arg(connId)); }
    QCoro::Task<> cmRemoveDisconnectedConnection(int connId) override { return record(QStringLiteral("cmRemoveDisconnectedConnection %1").arg(connId)); }
    QCoro::Task<> cmSwitchPermission(int connId, bool enabled) override { return record(QStringLiteral("cmSwitchPermission %1 %2").arg(connId).arg(enabled)); }
    // Not recorded; returns canElevate as set by the test.
    bool cmCanElevate() override { return canElevate; }
    QCoro::Task<> cmElevatePortable(int connId) override { return record(QStringLiteral("cmElevatePortable %1").arg(connId)); }
    QCoro::Task<> cmSwitchBack(int connId) override { return record(QStringLiteral("cmSwitchBack %1").arg(connId)); }
    QCoro::Task<> cmHandleIncomingVoiceCall(int connId, bool accept) override { return record(QStringLiteral("cmHandleIncomingVoiceCall %1 %2").arg(connId).arg(accept)); }
    QCoro::Task<> cmCloseVoiceCall(int connId) override { return record(QStringLiteral("cmCloseVoiceCall %1").arg(connId)); }
    QCoro::Task<> cmCheckClickTime(int connId) override { return record(QStringLiteral("cmCheckClickTime %1").arg(connId)); }
    QCoro::Task<double> cmGetClickTime() override
    {
        calls << QStringLiteral("cmGetClickTime");
        // The throw comes after recording, so the attempt still shows in `calls`.
        if (failClickTime)
            throw std::runtime_error("click time unavailable");
        co_return clickTime;
    }
    QCoro::Task<> cmSendChat(int connId, QString text) override { return record(QStringLiteral("cmSendChat %1 %2").arg(connId).arg(text)); }
    // The session id is ignored; only the text goes into the record.
    QCoro::Task<> sessionSendChat(QUuid, QString text) override { return record(QStringLiteral("sessionSendChat ") + text); }

private:
    QCoro::Task<> record(QString call)
    {
        calls << call;
        co_return;
    }
};

// Records what the models do to the connection-manager window.
class FakeServerWindow : public ServerWindowPort {
public:
    QStringList calls;
    QCoro::Task<> showCmWindow() override
    {
        calls << QStringLiteral("show");
        co_return;
    }
    QCoro::Task<> hideCmWindow() override
    {
        calls << QStringLiteral("hide");
        co_return;
    }
    QCoro::Task<> windowOnTop(std::optional<int> windowId) override
    {
        // With an id the line is, e.g., "onTop 5"; without one it is a bare "onTop".
        calls << (windowId ? QStringLiteral("onTop %1").arg(*windowId) : QStringLiteral("onTop"));
        co_return;
    }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void close() override { calls << QStringLiteral("close"); }
    // QSize(300, 400) records "size 300x400".
    void showAtTopRight(QSize size) override { calls << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height()); }
    void setTitle(const QString& title) override { calls << QStringLiteral("title ") + title; }
};
