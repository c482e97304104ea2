/*
 * Keeps track of session windows in three id lists, one per kind, plus active and inactive sets. A
 * map records windows already asked to close. newSession refuses IDs containing commas and builds
 * JSON arguments. It first asks existing windows whether they already show the peer. Depending on
 * the tab setting, it then reuses a hidden window, hands the session to the active or first
 * window, or creates a new window. callWindow turns any failed call into "gone" and removes that
 * window from all the bookkeeping. closeWindows saves each window's frame before closing it.
 * connect cleans up the ID and sends it to the main window's logic.
 */
#include "brisko_multi_window_manager.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include <exception>

#include "error_text.h"
#include "kit_vocabulary.h"
#include "state_global.h"
#include "window_positions.h"

namespace {

// Serialising a one-element array and stripping the brackets yields a quoted, escaped JSON string
// literal. The input a"b becomes "a\"b".
QString jsonText(const QString& s)
{
    const QByteArray a = QJsonDocument(QJsonArray {s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

} // namespace

BriskoMultiWindowManager::BriskoMultiWindowManager(WindowServices services, LabelOf labelOf) :
    s_(std::move(services)), labelOf_(std::move(labelOf)) { }

// The password and forceRelay are written as null when unset, while switch_uuid and isRDP are left
// out entirely. The three string values are substituted by a single multi-argument arg call, so a
// password containing "%4" is not replaced again.
QString BriskoMultiWindowManager::sessionArgs(WindowType type, const QString& remoteId, std::optional<QString> password,
                                              std::optional<bool> forceRelay, std::optional<QString> switchUuid,
                                              std::optional<bool> isRDP)
{
    auto boolText = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QString out = QStringLiteral("{\"type\":%1,\"id\":%2,\"password\":%3,\"forceRelay\":%4")
                      .arg(static_cast<int>(type))
                      .arg(jsonText(remoteId), password ? jsonText(*password) : QStringLiteral("null"),
                           forceRelay ? boolText(*forceRelay) : QStringLiteral("null"));
    if (switchUuid)
        out += QStringLiteral(",\"switch_uuid\":") + jsonText(*switchUuid);
    if (isRDP)
        out += QStringLiteral(",\"isRDP\":") + boolText(*isRDP);
    return out + QLatin1Char('}');
}

// Only the three session kinds have lists. Main and any other kind give null.
QList<int>* BriskoMultiWindowManager::windowsOf(WindowType type)
{
    switch (type) {
    case WindowType::RemoteDesktop:
        return &remoteDesktopWindows;
    case WindowType::FileTransfer:
        return &fileTransferWindows;
    case WindowType::PortForward:
        return &portForwardWindows;
    default:
        return nullptr;
    }
}

// The live lists are checked first, then windows asked to close, and last this process's own
// window. An id matching none of these gives nullopt.
std::optional<WindowType> BriskoMultiWindowManager::knownTypeOf(int windowId) const
{
    if (remoteDesktopWindows.contains(windowId))
        return WindowType::RemoteDesktop;
    if (fileTransferWindows.contains(windowId))
        return WindowType::FileTransfer;
    if (portForwardWindows.contains(windowId))
        return WindowType::PortForward;
    if (const auto it = askedToClose_.find(windowId); it != askedToClose_.end())
        return it->second;
    const InstanceContext me = s_.instance();
    if (me.windowId && *me.windowId == windowId && me.windowType)
        return me.windowType;
    return std::nullopt;
}

// Only remote desktop can open in separate windows. Without a core, the option counts as on.
bool BriskoMultiWindowManager::opensInTabs(WindowType type) const
{
    if (type != WindowType::RemoteDesktop)
        return true;
    // An "enable-" option reads as on unless it is "N"; unset counts as on.
    return !s_.core || s_.core->mainGetLocalOption(QStringLiteral("enable-open-new-connections-in-tabs")) != QLatin1String("N");
}

// switchUuid is passed only for remote desktop, and isRDP only for port forwarding.
QCoro::Task<MultiWindowCallResult> BriskoMultiWindowManager::newRemoteDesktop(QString remoteId,
                                                                              std::optional<bool> forceRelay,
                                                                              std::optional<QString> password,
                                                                              std::optional<QString> switchUuid)
{
    co_return co_await newSession(WindowType::RemoteDesktop, kit::call::newRemoteDesktop, remoteId,
                                  &remoteDesktopWindows, forceRelay, password, std::nullopt, switchUuid);
}

QCoro::Task<MultiWindowCallResult> BriskoMultiWindowManager::newFileTransfer(QString remoteId,
                                                                             std::optional<bool> forceRelay,
                                                                             std::optional<QString> password)
{
    co_return co_await newSession(WindowType::FileTransfer, kit::call::newFileTransfer, remoteId,
                                  &fileTransferWindows, forceRelay, password);
}

QCoro::Task<MultiWindowCallResult> BriskoMultiWindowManager::newPortForward(QString remoteId, bool isRDP,
                                                                            std::optional<bool> forceRelay,
                                                                            std::optional<QString> password)
{
    co_return co_await newSession(WindowType::PortForward, kit::call::newPortForward, remoteId,
                                  &portForwardWindows, forceRelay, password, isRDP);
}

// askedToClose_ is left as it is, so a forgotten window's kind is still known while closing.
void BriskoMultiWindowManager::forgetWindow(int windowId)
{
    remoteDesktopWindows.removeAll(windowId);
    fileTransferWindows.removeAll(windowId);
    portForwardWindows.removeAll(windowId);
    activeWindows.erase(windowId);
    inactiveWindows.erase(windowId);
}

// A nullopt result always means the window is gone and has already been forgotten. Callers use
// this to move on to another window.
QCoro::Task<std::optional<QVariant>> BriskoMultiWindowManager::callWindow(int windowId, QString method,
                                                                          QVariant arguments)
{
    try {
        QVariant answer = co_await s_.kit->invokeMethod(windowId, method, arguments);
        co_return answer;
    } catch (...) {
        // The window's process has gone (closed with its last tab, or
        // ended): it can take no session any more.
        qDebug().noquote() << QStringLiteral("Window %1 is gone (%2), forgetting it")
                                  .arg(windowId)
                                  .arg(errorText(std::current_exception()));
    }
    forgetWindow(windowId);
    co_return std::nullopt;
}

QCoro::Task<MultiWindowCallResult> BriskoMultiWindowManager::newSession(WindowType type, QString methodName,
                                                                        QString remoteId, QList<int>* windows,
                                                                        std::optional<bool> forceRelay,
                                                                        std::optional<QString> password,
                                                                        std::optional<bool> isRDP,
                                                                        std::optional<QString> switchUuid)
{
    // The session windows answer their peers as one comma-joined list: an
    // ID with a comma would read back as two peers.
    if (remoteId.contains(QLatin1Char(','))) {
        qWarning().noquote() << QStringLiteral("Not connecting to \"%1\": a peer ID cannot contain a comma").arg(remoteId);
        co_return MultiWindowCallResult {};
    }
    const QString args = sessionArgs(type, remoteId, password, forceRelay, switchUuid, isRDP);
    const bool inTabs = opensInTabs(type);
    // With a single window in tab mode there is no probe, and that window receives the request
    // directly. Iterating over a copy matters because callWindow may remove entries from the list
    // during the probe.
    if (windows->size() > 1 || !inTabs) {
        // One after another: the first window that already shows the peer
        // brings it forward and ends the request.
        const QList<int> probe = *windows;
        for (int w : probe) {
            const auto answer = co_await callWindow(w, kit::call::activeSession, remoteId);
            // Only an answer of boolean true ends the request. Any other answer, or a gone window,
            // moves on to the next one.
            if (answer && answer->type() == QVariant::Bool && answer->toBool())
                co_return MultiWindowCallResult {*answer};
        }
    }
    // In window mode only hidden (inactive) windows are reused. The saved position for this peer
    // is restored before the session is handed over. The window is then shown and marked active.
    if (!inTabs) {
        const QList<int> candidates = *windows;
        for (int w : candidates) {
            if (!inactiveWindows.count(w))
                continue;
            co_await WindowPositions(s_).restore(type, w, remoteId);
            const auto answer = co_await callWindow(w, methodName, args);
            if (!answer)
                continue; // gone meanwhile: the next hidden one, or a new window
            s_.kit->show(w);
            registerActiveWindow(w);
            co_return MultiWindowCallResult {*answer};
        }
        co_await newSessionWindow(type, remoteId, args, windows);
        co_return MultiWindowCallResult {};
    }
    // The loop ends because a failed call forgets its target and so shrinks the list. It prefers
    // an active window, and otherwise takes the first one.
    while (!windows->isEmpty()) {
        int target = windows->first();
        for (int w : *windows) {
            if (activeWindows.count(w)) {
                target = w;
                break;
            }
        }
        if (const auto answer = co_await callWindow(target, methodName, args))
            co_return MultiWindowCallResult {*answer};
    }
    co_await newSessionWindow(type, remoteId, args, windows);
    co_return MultiWindowCallResult {};
}

QCoro::Task<int> BriskoMultiWindowManager::newSessionWindow(WindowType type, QString remoteId, QString sessionArgs,
                                                            QList<int>* windows)
{
    // Each new window is 20 px larger than the last per id. For example, id 3 gets 1340×780 before
    // being centred.
    const int w = co_await s_.kit->createWindow(sessionArgs);
    // Sent in this order, none waited for.
    s_.kit->setFrame(w, QRectF(0, 0, 1280 + 20 * w, 720 + 20 * w));
    s_.kit->center(w);
    s_.kit->setTitle(w, getWindowNameWithId(remoteId, type));
    registerActiveWindow(w);
    if (windows)
        windows->append(w);
    co_return w;
}

// Main always means window 0. Unlike callWindow, a failing invokeMethod is not caught here, so the
// exception reaches the caller.
QCoro::Task<MultiWindowCallResult> BriskoMultiWindowManager::call(WindowType type, QString methodName,
                                                                  QVariant arguments)
{
    QList<int> targets;
    if (type == WindowType::Main)
        targets = {0};
    else if (auto* list = windowsOf(type))
        targets = *list;
    if (targets.isEmpty() || !s_.kit)
        co_return MultiWindowCallResult {};
    int target = targets.first();
    for (int w : targets) {
        if (activeWindows.count(w)) {
            target = w;
            break;
        }
    }
    co_return MultiWindowCallResult {co_await s_.kit->invokeMethod(target, methodName, arguments)};
}

// Inserting into one set and erasing from the other keeps each window in at most one of them.
QCoro::Task<> BriskoMultiWindowManager::registerActiveWindow(int windowId)
{
    activeWindows.insert(windowId);
    inactiveWindows.erase(windowId);
    co_return;
}

QCoro::Task<> BriskoMultiWindowManager::unregisterActiveWindow(int windowId)
{
    activeWindows.erase(windowId);
    // The main window, id 0, is never marked inactive.
    if (windowId != 0)
        inactiveWindows.insert(windowId);
    co_return;
}

// If listing the windows fails, the kind's list is kept as it is. Ids of unknown kind are closed
// under the kind being processed.
QCoro::Task<> BriskoMultiWindowManager::closeWindows(WindowType type)
{
    if (type == WindowType::Main || type == WindowType::Unknown || !s_.kit)
        co_return;
    QList<int> ids;
    try {
        ids = co_await s_.kit->getAllSubWindowIds();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Failed to getAllSubWindowIds of %1, %2")
                                  .arg(windowTypeText(type), errorText(std::current_exception()));
        co_return;
    }
    for (int id : ids) {
        // The kit's list does not tell a window's kind. Windows known to be
        // of another kind are left to that kind's run, so that each frame
        // goes to its own kind's record.
        const auto known = knownTypeOf(id);
        if (known && *known != type)
            continue;
        qDebug().noquote() << "closing multi window: " + windowTypeText(type);
        try {
            co_await WindowPositions(s_).save(type, id);
        } catch (...) {
            // A frame that could not be saved keeps no window open.
            qDebug().noquote() << errorText(std::current_exception());
        }
        try {
            co_await s_.kit->setPreventClose(id, false);
            co_await s_.kit->close(id);
        } catch (...) {
            // Most often the window's process has already gone. Stopping
            // here would leave the remaining windows open and this kind's
            // list naming windows nobody can reach; the callers rely on
            // every window being closed and the lists emptied.
            qDebug().noquote() << errorText(std::current_exception());
        }
        // Asked to close: never offered for a new session again, and still
        // known as of this kind when the kit goes on listing it.
        askedToClose_[id] = type;
        // Dropped from both sets even when closing failed, so the window is never chosen again.
        activeWindows.erase(id);
        inactiveWindows.erase(id);
    }
    clearWindowType(type);
}

QCoro::Task<> BriskoMultiWindowManager::closeAllSubWindows()
{
    // One kind after another, so that no window is closed twice and every
    // frame is saved before its window goes.
    co_await closeWindows(WindowType::RemoteDesktop);
    co_await closeWindows(WindowType::FileTransfer);
    co_await closeWindows(WindowType::PortForward);
}

void BriskoMultiWindowManager::clearWindowType(WindowType type)
{
    if (auto* list = windowsOf(type))
        list->clear();
}

// Uses labelOf_ when it is set, and the raw ID otherwise. The type is the override if given, else
// this process's window type, else Main.
QString BriskoMultiWindowManager::getWindowNameWithId(const QString& peerId, std::optional<WindowType> overrideType) const
{
    const QString label = labelOf_ ? labelOf_(peerId) : peerId;
    const WindowType type = overrideType ? *overrideType : s_.instance().windowType.value_or(WindowType::Main);
    return label + QStringLiteral(" - ") + windowTypeTitle(type);
}

// Spaces are removed, so "123 456" becomes "123456". If the core answers with an ID that differs
// from the cleaned one, the connection is forced through a relay.
QCoro::Task<> BriskoMultiWindowManager::connect(QString id, bool isFileTransfer, bool isTcpTunneling, bool isRDP)
{
    if (id.isEmpty())
        co_return;
    const bool isMain = s_.instance().isMain();
    // Filling the connect box is cosmetic, so any exception it throws is swallowed and the connect
    // goes on.
    if (isMain && s_.showInConnectBox) {
        try {
            s_.showInConnectBox(id);
        } catch (...) {
        }
    }
    id.remove(QLatin1Char(' '));
    QString answer = id;
    if (s_.core)
        answer = co_await s_.core->mainHandleRelayId(id);
    const bool forceRelay = answer != id;
    if (isMain) {
        co_await connectMainDesktop(answer, forceRelay, isFileTransfer, isTcpTunneling, isRDP);
    } else {
        // Other processes do not open sessions themselves. They hand the request to the main
        // window as a map.
        QVariantMap m;
        m.insert(QStringLiteral("id"), answer);
        m.insert(QStringLiteral("isFileTransfer"), isFileTransfer);
        m.insert(QStringLiteral("isTcpTunneling"), isTcpTunneling);
        m.insert(QStringLiteral("isRDP"), isRDP);
        m.insert(QStringLiteral("forceRelay"), forceRelay);
        co_await call(WindowType::Main, kit::call::connect, m);
    }
}

QCoro::Task<> BriskoMultiWindowManager::connectMainDesktop(QString id, std::optional<bool> forceRelay,
                                                           bool isFileTransfer, bool isTcpTunneling, bool isRDP)
{
    // File transfer takes precedence over the other flags. Both TCP tunneling and RDP go to a
    // port-forward window.
    if (isFileTransfer)
        co_await newFileTransfer(id, forceRelay);
    else if (isTcpTunneling || isRDP)
        co_await newPortForward(id, isRDP, forceRelay);
    else
        co_await newRemoteDesktop(id, forceRelay);
}

QCoro::Task<> BriskoMultiWindowManager::windowOnTop(std::optional<int> windowId)
{
    qDebug().noquote() << QStringLiteral("Bring window '%1' on top")
                              .arg(windowId ? QString::number(*windowId) : QStringLiteral("null"));
    // No id means the main window. It is restored first if the state says it is minimized, and is
    // then registered as active under id 0.
    if (!windowId) {
        if (s_.mainWindow) {
            if (s_.state && s_.state->isMinimized)
                s_.mainWindow->restore();
            s_.mainWindow->show();
            s_.mainWindow->focus();
        }
        co_await registerActiveWindow(0);
        co_return;
    }
    if (!s_.kit)
        co_return;
    // The window is focused and shown, and the main window is told which window id was raised.
    s_.kit->focus(*windowId);
    s_.kit->show(*windowId);
    QVariantMap m;
    m.insert(QStringLiteral("id"), *windowId);
    call(WindowType::Main, kit::call::show, m);
}
