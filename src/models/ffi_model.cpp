/*
 * Routes the core's session events to their handlers and keeps the peer's state for one session.
 * startEventListener captures a weak pointer to the owning FFI together with the session and peer
 * ids. dispatch matches the event's "name" against the route table, awaits that handler and prints
 * any std::exception, so a failing event does not stop later ones. Handlers reach sibling models
 * through the locked FFI, and window-wide services (shell, plugins, the global FFI) through the
 * shared registry, printing when one is missing. cachedData records connection type, peer info and
 * cursor events so that handleCachedPeerData can replay them later.
 */
#include "ffi_model.h"

#include "connection_type_state.h"
#include "detached_task.h"
#include "event_values.h"
#include "ffi.h"
#include "peer_state.h"
#include "plugin_event_port.h"
#include "session_dialogs.h"
#include "session_shell_port.h"
#include "shared_registry.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <array>
#include <climits>
#include <stdexcept>

namespace {

// A missing key reads as an empty text.
QString text(const EventMap& e, const char* key)
{
    return e.value(QLatin1String(key)).toString();
}

Display evtToDisplay(const QJsonObject& o)
{
    Display d;
    // A missing x or y is 0, and a missing width or height gives 1080 by 720. A width given as
    // null is present, so it reads as 0 and the size is later rejected. cursor_embedded counts
    // only when it is exactly 1.
    d.x = o.contains(QStringLiteral("x")) ? int(o.value(QStringLiteral("x")).toDouble()) : 0;
    d.y = o.contains(QStringLiteral("y")) ? int(o.value(QStringLiteral("y")).toDouble()) : 0;
    d.width = o.contains(QStringLiteral("width")) ? o.value(QStringLiteral("width")).toInt() : 1080;
    d.height = o.contains(QStringLiteral("height")) ? o.value(QStringLiteral("height")).toInt() : 720;
    d.cursorEmbedded = o.value(QStringLiteral("cursor_embedded")).toInt() == 1;
    return d;
}

QList<Display> displaysOf(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Anything but a JSON array throws, carrying the parse error's text.
    if (!doc.isArray())
        throw std::runtime_error("displays: " + error.errorString().toStdString());
    QList<Display> out;
    // An element that is not an object becomes an empty object and so the default display at 0,0
    // sized 1080 by 720.
    for (const QJsonValue& v : doc.array())
        out.append(evtToDisplay(v.toObject()));
    return out;
}

SessionShellPort* shellPort()
{
    // Null when no shell is registered; callers check this and print.
    return rx::SharedRegistry::instance().find<SessionShellPort>().get();
}

PluginEventPort* pluginPort()
{
    return rx::SharedRegistry::instance().find<PluginEventPort>().get();
}

// The window's own FFI, which some events are for whichever session they
// come through.
std::shared_ptr<FFI> globalFfi()
{
    return rx::SharedRegistry::instance().find<FFI>();
}

// Pairs an event name with the FfiModel member that handles it.
#define ROUTE(name, method) \
    FfiModel::Route { name, &FfiModel::method }

} // namespace

std::span<const FfiModel::Route> FfiModel::routes()
{
    // Scanned in order by dispatch, and the first matching name wins. The seven file events all
    // share onFileEvent.
    static const std::array table {
        ROUTE("msgbox", onMsgBox),
        ROUTE("peer_info", onPeerInfo),
        ROUTE("sync_peer_info", onSyncPeerInfo),
        ROUTE("connection_ready", onConnectionReady),
        ROUTE("switch_display", onSwitchDisplay),
        ROUTE("cursor_data", onCursorData),
        ROUTE("cursor_id", onCursorId),
        ROUTE("cursor_position", onCursorPosition),
        ROUTE("clipboard", onClipboard),
        ROUTE("permission", onPermission),
        ROUTE("chat_client_mode", onChatClientMode),
        ROUTE("chat_server_mode", onChatServerMode),
        ROUTE("file_dir", onFileEvent),
        ROUTE("job_progress", onFileEvent),
        ROUTE("job_done", onFileEvent),
        ROUTE("job_error", onFileEvent),
        ROUTE("override_file_confirm", onFileEvent),
        ROUTE("load_last_job", onFileEvent),
        ROUTE("update_folder_files", onFileEvent),
        ROUTE("add_connection", onAddConnection),
        ROUTE("on_client_remove", onClientRemove),
        ROUTE("update_quality_status", onUpdateQualityStatus),
        ROUTE("update_block_input_state", onUpdateBlockInputState),
        ROUTE("update_privacy_mode", onUpdatePrivacyMode),
        ROUTE("alias", onAlias),
        ROUTE("show_elevation", onShowElevation),
        ROUTE("cancel_msgbox", onCancelMsgBox),
        ROUTE("switch_back", onSwitchBack),
        ROUTE("portable_service_running", onPortableServiceRunning),
        ROUTE("on_url_scheme_received", onUrlScheme),
        ROUTE("on_voice_call_waiting", onVoiceCallWaiting),
        ROUTE("on_voice_call_started", onVoiceCallStarted),
        ROUTE("on_voice_call_closed", onVoiceCallClosed),
        ROUTE("on_voice_call_incoming", onVoiceCallIncoming),
        ROUTE("update_voice_call_state", onUpdateVoiceCallState),
        ROUTE("fingerprint", onFingerprint),
        ROUTE("plugin_manager", onPluginManager),
        ROUTE("plugin_event", onPluginEvent),
        ROUTE("plugin_reload", onPluginReload),
        ROUTE("plugin_option", onPluginOption),
        ROUTE("sync_peer_password_to_ab", onSyncPeerPasswordToAb),
        ROUTE("cm_file_transfer_log", onCmFileTransferLog),
    };
    return table;
}

#undef ROUTE

FfiModel::FfiModel(std::weak_ptr<FFI> parent, QUuid sessionId) :
    parent_(std::move(parent)), sessionId_(sessionId)
{
    // Starts from the same empty state that clear restores.
    clear();
}

void FfiModel::clear()
{
    pi.reset();
    activeDisplay = Display {};
    // Any retry timer is dropped, while the waiting-dialog timer is only stopped and kept.
    retryTimer_.reset();
    clearPermissions();
    if (waitingDialogTimer_)
        waitingDialogTimer_->stop();
}

FfiModel::Dispatcher FfiModel::startEventListener(QUuid sessionId, QString peerId)
{
    const std::weak_ptr<FFI> weak = parent_;
    // The listener holds no strong reference, so events that arrive after the FFI is gone are
    // dropped in dispatch.
    return [weak, context = EventContext {sessionId, peerId}](const EventMap& event) {
        return dispatch(weak, event, context);
    };
}

QCoro::Task<> FfiModel::updateEventListener(QUuid sessionId, QString peerId)
{
    // Hands the core a new listener bound to these ids.
    co_await platformFFI().setEventCallback(startEventListener(sessionId, peerId));
}

QCoro::Task<> FfiModel::dispatch(std::weak_ptr<FFI> parent, EventMap event, EventContext context)
{
    // Held for the whole handling: a handler that waits finds its models
    // where it left them.
    const auto p = parent.lock();
    // If the FFI is gone, the event is dropped without a message.
    if (!p)
        co_return;
    const QString name = event.value(QStringLiteral("name")).toString();
    for (const Route& route : routes()) {
        if (name != QLatin1String(route.name))
            continue;
        try {
            // dispatch is static, so the handler is called on this session's ffiModel through the
            // locked FFI.
            co_await (p->ffiModel.get()->*route.handle)(event, context);
        } catch (const std::exception& e) {
            qDebug().noquote() << "handling" << name << "failed:" << e.what();
        }
        // Whether it was handled or failed, no later route is tried.
        co_return;
    }
    // Reached only when no route's name matched.
    qDebug().noquote() << QStringLiteral("Unknown event name: ") + name;
}

// --- the routes --------------------------------------------------------

QCoro::Task<> FfiModel::onMsgBox(EventMap e, EventContext c)
{
    co_await handleMsgBox(e, c.sessionId, c.peerId);
}

QCoro::Task<> FfiModel::onPeerInfo(EventMap e, EventContext c)
{
    // Started detached, so dispatch does not wait for the peer info to be applied.
    runDetached(handlePeerInfo(e, c.peerId), "handlePeerInfo");
    co_return;
}

QCoro::Task<> FfiModel::onSyncPeerInfo(EventMap e, EventContext c)
{
    runDetached(handleSyncPeerInfo(e, c.sessionId), "handleSyncPeerInfo");
    co_return;
}

QCoro::Task<> FfiModel::onConnectionReady(EventMap e, EventContext c)
{
    // Each flag is true only for the exact text true; any other value, including a missing one,
    // gives false.
    setConnectionType(c.peerId, text(e, "secure") == QLatin1String("true"), text(e, "direct") == QLatin1String("true"));
    co_return;
}

QCoro::Task<> FfiModel::onSwitchDisplay(EventMap e, EventContext c)
{
    co_await handleSwitchDisplay(e, c.sessionId, c.peerId);
}

QCoro::Task<> FfiModel::onCursorData(EventMap e, EventContext)
{
    co_await handleCursorData(e);
}

QCoro::Task<> FfiModel::onCursorId(EventMap e, EventContext)
{
    co_await handleCursorId(e);
}

QCoro::Task<> FfiModel::onCursorPosition(EventMap e, EventContext c)
{
    if (const auto p = parent_.lock())
        co_await p->cursorModel->updateCursorPosition(e, c.peerId);
}

QCoro::Task<> FfiModel::onClipboard(EventMap e, EventContext)
{
    // Only the text form of the clipboard is set; without an application clipboard the event is
    // ignored.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text(e, "content"));
    co_return;
}

QCoro::Task<> FfiModel::onPermission(EventMap e, EventContext c)
{
    updatePermission(e, c.peerId);
    co_return;
}

QCoro::Task<> FfiModel::onChatClientMode(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        co_await p->chatModel->receive(ChatModel::clientModeId, text(e, "text"));
}

QCoro::Task<> FfiModel::onChatServerMode(EventMap e, EventContext)
{
    const auto id = eventValues::integer(e.value(QStringLiteral("id")));
    // Ids that are not integers or do not fit an int are dropped; for example, 3000000000 is above
    // INT_MAX.
    if (!id || *id < INT_MIN || *id > INT_MAX) {
        qDebug().noquote() << "chat_server_mode dropped: id is not an integer:" << text(e, "id");
        co_return;
    }
    if (const auto p = parent_.lock())
        co_await p->chatModel->receive(int(*id), text(e, "text"));
}

// The file model takes its seven events by name.
QCoro::Task<> FfiModel::onFileEvent(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        p->fileModel->handleEvent(e.value(QStringLiteral("name")).toString(), e);
    co_return;
}

QCoro::Task<> FfiModel::onAddConnection(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        p->serverModel->addConnection(e);
    co_return;
}

QCoro::Task<> FfiModel::onClientRemove(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        p->serverModel->onClientRemove(e);
    co_return;
}

QCoro::Task<> FfiModel::onUpdateQualityStatus(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        p->qualityMonitorModel->updateQualityStatus(e);
    co_return;
}

QCoro::Task<> FfiModel::onUpdateBlockInputState(EventMap e, EventContext c)
{
    updateBlockInputState(e, c.peerId);
    co_return;
}

QCoro::Task<> FfiModel::onUpdatePrivacyMode(EventMap, EventContext c)
{
    co_await updatePrivacyMode(c.sessionId, c.peerId);
}

QCoro::Task<> FfiModel::onAlias(EventMap e, EventContext)
{
    handleAliasChanged(e);
    co_return;
}

QCoro::Task<> FfiModel::onShowElevation(EventMap e, EventContext)
{
    // Shown only for the exact text true.
    if (const auto p = parent_.lock())
        p->serverModel->setShowElevation(e.value(QStringLiteral("show")).toString() == QLatin1String("true"));
    co_return;
}

QCoro::Task<> FfiModel::onCancelMsgBox(EventMap e, EventContext c)
{
    cancelMsgBox(e, c.sessionId);
    co_return;
}

QCoro::Task<> FfiModel::onSwitchBack(EventMap e, EventContext c)
{
    // The core switches sides first. The shell then closes the connection for the peer_id carried
    // by the event, not for the context's peer.
    co_await platformFFI().ffiBind.sessionSwitchSides(c.sessionId);
    if (SessionShellPort* shell = shellPort())
        shell->closeConnection(text(e, "peer_id"));
    else
        qDebug() << "switch_back: no window shell to close the connection";
}

QCoro::Task<> FfiModel::onPortableServiceRunning(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        p->elevationModel->onPortableServiceRunning(e);
    co_return;
}

QCoro::Task<> FfiModel::onUrlScheme(EventMap e, EventContext)
{
    co_await onUrlSchemeReceived(e);
}

QCoro::Task<> FfiModel::onVoiceCallWaiting(EventMap, EventContext)
{
    if (const auto p = parent_.lock())
        p->chatModel->onVoiceCallWaiting();
    co_return;
}

QCoro::Task<> FfiModel::onVoiceCallStarted(EventMap, EventContext)
{
    if (const auto p = parent_.lock())
        p->chatModel->onVoiceCallStarted();
    co_return;
}

QCoro::Task<> FfiModel::onVoiceCallClosed(EventMap, EventContext)
{
    if (const auto p = parent_.lock())
        p->chatModel->onVoiceCallClosed();
    co_return;
}

QCoro::Task<> FfiModel::onVoiceCallIncoming(EventMap, EventContext)
{
    if (const auto p = parent_.lock())
        p->chatModel->onVoiceCallIncoming();
    co_return;
}

QCoro::Task<> FfiModel::onUpdateVoiceCallState(EventMap e, EventContext)
{
    if (const auto p = parent_.lock())
        p->serverModel->updateVoiceCallState(e);
    co_return;
}

QCoro::Task<> FfiModel::onFingerprint(EventMap e, EventContext c)
{
    // The page that shows the fingerprint may be gone.
    if (auto state = FingerprintState::find(c.peerId))
        state->set(text(e, "fingerprint"));
    co_return;
}

QCoro::Task<> FfiModel::onPluginManager(EventMap e, EventContext)
{
    if (PluginEventPort* plugins = pluginPort())
        plugins->handleEvent(e);
    else
        qDebug() << "plugin_manager: no plugin framework";
    co_return;
}

QCoro::Task<> FfiModel::onPluginEvent(EventMap e, EventContext c)
{
    PluginEventPort* plugins = pluginPort();
    if (!plugins) {
        qDebug() << "plugin_event: no plugin framework";
        co_return;
    }
    const std::weak_ptr<FFI> weak = parent_;
    // The callback locks the FFI only when the plugin framework calls it, and then shows the box
    // through this session's handleMsgBox.
    plugins->handlePluginEvent(e, [weak, c](const EventMap& box) {
        if (const auto p = weak.lock())
            runDetached(p->ffiModel->handleMsgBox(box, c.sessionId, c.peerId), "handleMsgBox");
    });
}

QCoro::Task<> FfiModel::onPluginReload(EventMap e, EventContext)
{
    if (PluginEventPort* plugins = pluginPort())
        plugins->handleReloading(e);
    else
        qDebug() << "plugin_reload: no plugin framework";
    co_return;
}

QCoro::Task<> FfiModel::onPluginOption(EventMap e, EventContext)
{
    if (PluginEventPort* plugins = pluginPort())
        plugins->handleOption(e);
    else
        qDebug() << "plugin_option: no plugin framework";
    co_return;
}

QCoro::Task<> FfiModel::onSyncPeerPasswordToAb(EventMap e, EventContext)
{
    SessionShellPort* shell = shellPort();
    // Only the main window writes passwords into the global address book.
    if (!shell || !shell->isMainWindow())
        co_return;
    // Both keys must be present, though their values may be empty.
    if (!e.contains(QStringLiteral("id")) || !e.contains(QStringLiteral("password")))
        co_return;
    const auto global = globalFfi();
    if (!global)
        co_return;
    // Pushed only when changePassword reports a change.
    if (global->abModel->changePassword(text(e, "id"), text(e, "password")))
        co_await global->abModel->pushAb(false, false);
}

QCoro::Task<> FfiModel::onCmFileTransferLog(EventMap e, EventContext)
{
    // The log goes to the global FFI's file model, not to this session's.
    if (const auto global = globalFfi())
        global->cmFileModel->onFileTransferLog(e.value(QStringLiteral("log")));
    co_return;
}

// --- handlers ------------------------------------------------------------

void FfiModel::setConnectionType(const QString& peerId, bool secure, bool direct)
{
    // Cached for a later replay whether or not a page shows the state now.
    cachedData.secure = secure;
    cachedData.direct = direct;
    // find returns nothing once the peer's page is closed; the cache above has been updated
    // regardless.
    if (auto state = ConnectionTypeState::find(peerId)) {
        state->setSecure(secure);
        state->setDirect(direct);
    }
}

QCoro::Task<> FfiModel::handleCursorData(EventMap event)
{
    // Cached before the cursor model is told, so a replay sees every cursor picture received, even
    // one whose update failed.
    cachedData.addCursorData(QJsonObject::fromVariantMap(event));
    const std::weak_ptr<FFI> weak = parent_;
    if (const auto p = weak.lock())
        co_await p->cursorModel->updateCursorData(event);
}

QCoro::Task<> FfiModel::handleCursorId(EventMap event)
{
    // Only the most recent cursor id is kept for a replay.
    cachedData.lastCursorId = QJsonObject::fromVariantMap(event);
    if (const auto p = parent_.lock())
        co_await p->cursorModel->updateCursorId(event);
}

QCoro::Task<> FfiModel::handleMsgBox(EventMap event, QUuid sessionId, QString peerId)
{
    // The session dialogs show these; until then they are only printed.
    qDebug().noquote() << "msgbox" << text(event, "type") << text(event, "title") << text(event, "text") << "for" << peerId
                       << sessionId.toString(QUuid::WithoutBraces);
    co_return;
}

QCoro::Task<> FfiModel::handlePeerInfo(EventMap event, QString peerId)
{
    (void)peerId;
    // Cached first, even when the FFI is gone or a field below throws.
    cachedData.peerInfo = QJsonObject::fromVariantMap(event);
    const auto p = parent_.lock();
    if (!p)
        co_return;
    if (SessionDialogs* dialogs = p->dialogManager())
        dialogs->dismissAll();
    pi.version = text(event, "version");
    pi.username = text(event, "username");
    pi.hostname = text(event, "hostname");
    pi.platform = text(event, "platform");
    pi.sasEnabled = text(event, "sas_enabled") == QLatin1String("true");
    const auto current = eventValues::integer(event.value(QStringLiteral("current_display")));
    if (!current)
        throw std::runtime_error("current_display is not an integer");
    pi.currentDisplay = int(*current);
    // Depends on the platform that was set just above.
    touchMode = isPeerAndroid();
    // A file-transfer session starts its file model; only a default connection reads the displays.
    if (p->connType == ConnType::fileTransfer)
        runDetached(p->fileModel->onReady(), "file model onReady");
    if (p->connType == ConnType::defaultConn) {
        pi.displays = displaysOf(text(event, "displays"));
        // The active display changes only for an index inside the list; for example, current
        // display 2 with two displays keeps the previous one.
        if (pi.currentDisplay >= 0 && pi.currentDisplay < pi.displays.size()) {
            activeDisplay = pi.displays.at(pi.currentDisplay);
            updateSessionWidthHeight(sessionId_);
        }
        // With any display at all, the retry delay restarts at one second and the first frame is
        // awaited.
        if (!pi.displays.isEmpty()) {
            retryDelaySeconds = 1;
            awaitingFirstFrame.set(true);
        }
    }
    // Raised only after every field it announces has been set.
    pi.received.set(true);
    emit changed();
}

QCoro::Task<> FfiModel::handleSyncPeerInfo(EventMap event, QUuid sessionId)
{
    (void)sessionId;
    if (event.contains(QStringLiteral("displays"))) {
        // Both the cache and pi get the new display list; the rest of the peer info stays as it
        // was.
        cachedData.peerInfo.insert(QStringLiteral("displays"), text(event, "displays"));
        pi.displays = displaysOf(text(event, "displays"));
    }
    emit changed();
    co_return;
}

QCoro::Task<> FfiModel::handleSwitchDisplay(EventMap event, QUuid sessionId, QString peerId)
{
    (void)peerId;
    const auto index = eventValues::integer(event.value(QStringLiteral("display")));
    if (!index)
        throw std::runtime_error("display is not an integer");
    pi.currentDisplay = int(*index);
    Display d;
    // Missing values take the same defaults as evtToDisplay: 0, 0, 1080 by 720, cursor not
    // embedded.
    d.x = int(eventValues::real(event.value(QStringLiteral("x"))).value_or(0));
    d.y = int(eventValues::real(event.value(QStringLiteral("y"))).value_or(0));
    d.width = int(eventValues::integer(event.value(QStringLiteral("width"))).value_or(1080));
    d.height = int(eventValues::integer(event.value(QStringLiteral("height"))).value_or(720));
    d.cursorEmbedded = eventValues::integer(event.value(QStringLiteral("cursor_embedded"))).value_or(0) == 1;
    // Nothing is resized when the display is unchanged. Only a change of origin moves the cursor
    // model; a size change alone does not.
    if (!(d == activeDisplay)) {
        const bool moved = d.x != activeDisplay.x || d.y != activeDisplay.y;
        activeDisplay = d;
        if (moved) {
            if (const auto p = parent_.lock())
                p->cursorModel->updateDisplayOrigin(d.x, d.y);
        }
        updateSessionWidthHeight(sessionId);
    }
    emit changed();
    co_return;
}

void FfiModel::updatePermission(EventMap event, QString peerId)
{
    for (auto it = event.constBegin(); it != event.constEnd(); ++it) {
        // Every other key is a permission, true only for the text true. Permissions that this
        // event does not name keep their earlier values.
        if (it.key().isEmpty() || it.key() == QLatin1String("name"))
            continue;
        permissions.insert(it.key(), it.value().toString() == QLatin1String("true"));
    }
    // Guarded like the other per-peer states: the page may be gone.
    if (auto state = KeyboardEnabledState::find(peerId))
        state->set(keyboard());
    qDebug() << "permissions" << permissions;
    emit changed();
}

void FfiModel::updateBlockInputState(EventMap event, QString peerId)
{
    (void)event;
    (void)peerId;
}

QCoro::Task<> FfiModel::updatePrivacyMode(QUuid sessionId, QString peerId)
{
    (void)sessionId;
    (void)peerId;
    co_return;
}

void FfiModel::handleAliasChanged(EventMap event)
{
    (void)event;
}

void FfiModel::cancelMsgBox(EventMap event, QUuid sessionId)
{
    const auto p = parent_.lock();
    if (!p)
        return;
    if (SessionDialogs* dialogs = p->dialogManager())
        dialogs->dismissByTag(sessionId.toString(QUuid::WithoutBraces) + QLatin1Char('-') + text(event, "tag"));
}

QCoro::Task<> FfiModel::onUrlSchemeReceived(EventMap event)
{
    const QString url = text(event, "url").trimmed();
    SessionShellPort* shell = shellPort();
    if (!shell) {
        qDebug() << "on_url_scheme_received: no window shell";
        co_return;
    }
    // A link with the app's scheme that the shell handles ends here. One that it refuses falls
    // through to the close check and then brings the window on top.
    if (url.startsWith(QLatin1String("brisko://")) && shell->handleUriLink(url))
        co_return;
    if (url == QLatin1String("close")) {
        qDebug() << "closing all instances";
        // Queued, so that the event that asked for it ends first.
        QTimer::singleShot(0, [] {
            if (SessionShellPort* s = shellPort())
                runDetached(s->closeAllWindows(), "closeAllWindows");
        });
        co_return;
    }
    // Any other text only brings the window to the front.
    shell->windowOnTop();
}

QCoro::Task<> FfiModel::handleCachedPeerData(CachedPeerData data, QString peerId)
{
    // The box shown while the first frame is awaited.
    EventMap waiting {{QStringLiteral("type"), QStringLiteral("success")},
                      {QStringLiteral("title"), QStringLiteral("Successful")},
                      {QStringLiteral("text"), QStringLiteral("Connected, waiting for image...")},
                      {QStringLiteral("link"), QString()}};
    // Each replay step is started detached in this order, with the peer info started before the
    // cursor events.
    runDetached(handleMsgBox(waiting, sessionId_, peerId), "handleMsgBox");
    runDetached(updatePrivacyMode(sessionId_, peerId), "updatePrivacyMode");
    setConnectionType(peerId, data.secure, data.direct);
    runDetached(handlePeerInfo(data.peerInfo.toVariantMap(), peerId), "handlePeerInfo");
    for (const QJsonValue& cursor : std::as_const(data.cursorDataList))
        runDetached(handleCursorData(cursor.toObject().toVariantMap()), "handleCursorData");
    // The last cursor id is replayed even when none was cached, as an empty map.
    runDetached(handleCursorId(data.lastCursorId.toVariantMap()), "handleCursorId");
    co_return;
}

void FfiModel::clearWaitingForImage()
{
    const auto p = parent_.lock();
    if (!p)
        return;
    if (SessionDialogs* dialogs = p->dialogManager())
        dialogs->dismissByTag(sessionId_.toString(QUuid::WithoutBraces) + QStringLiteral("-waiting-for-image"));
}

void FfiModel::updateSessionWidthHeight(QUuid sessionId)
{
    const auto p = parent_.lock();
    if (!p)
        return;
    // The view style is updated even when the size below is invalid and is not sent.
    runDetached(p->canvasModel->updateViewStyle(), "updateViewStyle");
    // A width or height below 1 is printed and not sent; for example, a width given as null reads
    // 0.
    if (activeDisplay.width < 1 || activeDisplay.height < 1) {
        qDebug().nospace() << "invalid display size (" << activeDisplay.width << "," << activeDisplay.height << ")";
        return;
    }
    // Both sizes are at least 1 here, so the casts to quint64 keep their values.
    runDetached(platformFFI().ffiBind.sessionSetSize(sessionId, quint64(activeDisplay.width), quint64(activeDisplay.height)),
                "sessionSetSize");
}
