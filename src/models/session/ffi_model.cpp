/*
 * Routes named events from the core to the session's models and keeps the session's peer info,
 * active display, permissions and connection dialogs. The static routes() table maps each event
 * name to one handler. dispatch() locks the owning FFI through a weak pointer and runs the first
 * route whose name matches; a dispatcher made by startIncomingEventListener only reaches the
 * routes marked incoming. Handlers write this model's state or forward to sibling models reached
 * through the parent FFI, or through the global FFI for address-book and file-log events. Three
 * timers (retry, waiting-for-image, elevation wait) are held as ids and cancelled on clear and on
 * destruction. The shown phase is recomputed whenever pi.received or awaitingFirstFrame changes.
 */
#include "ffi_model.h"

#include "connection_type_state.h"
#include "detached_task.h"
#include "event_values.h"
#include "ffi.h"
#include "outside_text.h"
#include "peer_state.h"
#include "peer_string_option.h"
#include "plugin_event_port.h"
#include "qt_model_timers.h"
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

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// A missing key gives an empty string, so callers that compare against "true" treat absence as
// false.
QString text(const EventMap& e, const char* key)
{
    return e.value(QLatin1String(key)).toString();
}

// A display value that must be a number; absent gives the fallback.
std::optional<double> number(const QJsonObject& o, const char* key, double fallback)
{
    // Only a missing key takes the fallback; an explicit JSON null or a string is not a double and
    // rejects the display, so {} gives x 0 but {"x": null} gives nullopt.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

// Coordinates and sizes far beyond any screen are a broken peer; kept in
// range so that they never overflow an int.
int toInt(double v)
{
    // For example 3e12 clamps to 1e9 and converts to 1000000000, well inside int; the cast then
    // truncates toward zero, so 1920.7 becomes 1920.
    return int(std::clamp(v, -1e9, 1e9));
}

// False for a list, a plain value or text that does not parse, so "features" must be a JSON object
// to pass.
bool isJsonObjectText(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).isObject();
}

// The window's own FFI, which some events are for whichever session they
// come through.
// "displays": a JSON list of objects; false with the reason otherwise.
bool parseDisplays(const QString& json, QList<Display>& out, QString& error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &parse);
    // Valid JSON that is not a list, such as an object, leaves the parse error at NoError, so the
    // reason names the shape; otherwise it is the parser's own message.
    if (!doc.isArray()) {
        error = parse.error == QJsonParseError::NoError ? QStringLiteral("not a list") : parse.errorString();
        return false;
    }
    // Displays before a bad entry are already appended when false is returned; both callers pass a
    // fresh list and drop it on failure, so nothing partial is kept.
    for (const QJsonValue& v : doc.array()) {
        // An entry that is not an object counts as malformed, just like an object that
        // evtToDisplay rejects.
        const auto d = v.isObject() ? FfiModel::evtToDisplay(v.toObject()) : std::nullopt;
        if (!d) {
            error = QStringLiteral("a display is malformed");
            return false;
        }
        out.append(*d);
    }
    return true;
}

// The only difference between the two macros is the incoming flag, which decides whether the
// incoming-only dispatcher may run the route.
#define ROUTE(name, method) \
    FfiModel::Route { name, &FfiModel::method, false }
#define INCOMING(name, method) \
    FfiModel::Route { name, &FfiModel::method, true }

} // namespace

// dispatch scans this table linearly and stops at the first name match, so each name appears once
// here; the seven file events share one handler that tells them apart by name.
std::span<const FfiModel::Route> FfiModel::routes()
{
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
        INCOMING("chat_client_mode", onChatClientMode),
        INCOMING("chat_server_mode", onChatServerMode),
        ROUTE("file_dir", onFileEvent),
        ROUTE("job_progress", onFileEvent),
        ROUTE("job_done", onFileEvent),
        ROUTE("job_error", onFileEvent),
        ROUTE("override_file_confirm", onFileEvent),
        ROUTE("load_last_job", onFileEvent),
        ROUTE("update_folder_files", onFileEvent),
        INCOMING("add_connection", onAddConnection),
        INCOMING("on_client_remove", onClientRemove),
        ROUTE("update_quality_status", onUpdateQualityStatus),
        ROUTE("update_block_input_state", onUpdateBlockInputState),
        ROUTE("update_privacy_mode", onUpdatePrivacyMode),
        ROUTE("alias", onAlias),
        INCOMING("show_elevation", onShowElevation),
        ROUTE("cancel_msgbox", onCancelMsgBox),
        ROUTE("switch_back", onSwitchBack),
        ROUTE("portable_service_running", onPortableServiceRunning),
        ROUTE("on_url_scheme_received", onUrlScheme),
        INCOMING("on_voice_call_waiting", onVoiceCallWaiting),
        INCOMING("on_voice_call_started", onVoiceCallStarted),
        INCOMING("on_voice_call_closed", onVoiceCallClosed),
        INCOMING("on_voice_call_incoming", onVoiceCallIncoming),
        INCOMING("update_voice_call_state", onUpdateVoiceCallState),
        ROUTE("fingerprint", onFingerprint),
        ROUTE("plugin_manager", onPluginManager),
        ROUTE("plugin_event", onPluginEvent),
        ROUTE("plugin_reload", onPluginReload),
        ROUTE("plugin_option", onPluginOption),
        ROUTE("sync_peer_password_to_ab", onSyncPeerPasswordToAb),
        INCOMING("cm_file_transfer_log", onCmFileTransferLog),
        ROUTE("port_forward_state", onPortForwardState),
    };
    // The span points at function-local static storage built on the first call, so it stays valid
    // for the rest of the program.
    return table;
}

#undef ROUTE
#undef INCOMING

// Without injected timers the model makes its own Qt-based ones, so every timer start and stop
// below goes through timers_.
FfiModel::FfiModel(std::weak_ptr<FFI> parent, QUuid sessionId, std::shared_ptr<SessionCorePort> core, std::shared_ptr<ModelTimers> timers,
                   std::shared_ptr<SessionShellPort> shell, std::shared_ptr<PluginEventPort> plugins) :
    parent_(std::move(parent)),
    core_(std::move(core)),
    sessionId_(sessionId),
    timers_(timers ? std::move(timers) : std::make_shared<QtModelTimers>()),
    shell_(std::move(shell)),
    plugins_(std::move(plugins))
{
    // Puts peer info, the active display and permissions at their empty state and stops any timer
    // before the phase subscriptions are made.
    clear();
    // Both subscriptions capture this and are held as members, so they end with the model; either
    // input changing recomputes the phase.
    receivedPhaseSub_ = rx::Subscription<bool>(pi.received, [this](bool) { updatePhase(); });
    framePhaseSub_ = rx::Subscription<bool>(awaitingFirstFrame, [this](bool) { updatePhase(); });
}

SessionPhase FfiModel::shownPhase() const
{
    // A closed session is still shown with the phase it had reached, worked out as if it were open
    // from pi.received and awaitingFirstFrame.
    const SessionPhase p = phase();
    return p == SessionPhase::Closed ? sessionPhaseOf(false, pi.received(), awaitingFirstFrame()) : p;
}

void FfiModel::updatePhase()
{
    // A parent that no longer exists counts as not closed, so the phase then depends only on peer
    // info and the first frame.
    const auto p = parent_.lock();
    phase_.set(sessionPhaseOf(p && p->isClosed(), pi.received(), awaitingFirstFrame()));
}

FfiModel::~FfiModel()
{
    // Stopping the timers here keeps a pending callback from reaching this model after it is gone;
    // the callbacks also go through a weak FFI.
    cancelRetryTimer();
    cancelWaitingDialogTimer();
    cancelElevationWaitTimer();
}

void FfiModel::clear()
{
    // Also called on construction; it does not touch retryDelaySeconds, touchMode or viewOnly.
    pi.reset();
    activeDisplay = Display {};
    cancelRetryTimer();
    clearPermissions();
    cancelWaitingDialogTimer();
    cancelElevationWaitTimer();
}

FfiModel::Dispatcher FfiModel::startEventListener(QUuid sessionId, QString peerId)
{
    // The dispatcher holds only a weak pointer, so the core may keep the callback after the FFI is
    // gone; dispatch then returns at once.
    const std::weak_ptr<FFI> weak = parent_;
    return [weak, context = EventContext {sessionId, peerId}](const EventMap& event) {
        return dispatch(weak, event, context, false);
    };
}

FfiModel::Dispatcher FfiModel::startIncomingEventListener()
{
    const std::weak_ptr<FFI> weak = parent_;
    // The incoming dispatcher carries the session ID fixed at construction and an empty peer ID,
    // so handlers on incoming routes cannot rely on a peer.
    return [weak, context = EventContext {sessionId_, QString()}](const EventMap& event) {
        return dispatch(weak, event, context, true);
    };
}

QCoro::Task<> FfiModel::updateEventListener(QUuid sessionId, QString peerId)
{
    // Gives the core a fresh dispatcher for a new session ID and peer; the previous one is
    // replaced by whatever setEventCallback does.
    co_await core_->setEventCallback(startEventListener(sessionId, peerId));
}

QCoro::Task<> FfiModel::dispatch(std::weak_ptr<FFI> parent, EventMap event, EventContext context, bool incomingOnly)
{
    // Held for the whole handling: a handler that waits finds its models
    // where it left them.
    const auto p = parent.lock();
    if (!p)
        co_return;
    // An event without a name reads as "", matches no route and is logged as unknown.
    const QString name = event.value(QStringLiteral("name")).toString();
    for (const Route& route : routes()) {
        // For example "msgbox" through the incoming dispatcher matches by name but is not
        // incoming, so the loop ends and the event is logged as unknown.
        if (name != QLatin1String(route.name) || (incomingOnly && !route.incoming))
            continue;
        try {
            // dispatch is static, so it calls the handler on the locked FFI's ffiModel; an
            // exception is logged and the event counts as handled.
            co_await (p->ffiModel.get()->*route.handle)(event, context);
        } catch (const std::exception& e) {
            qDebug().noquote() << "handling" << name << "failed:" << e.what();
        }
        co_return;
    }
    qDebug().noquote() << QStringLiteral("Unknown event name: ") + name;
}

// --- the routes --------------------------------------------------------

QCoro::Task<> FfiModel::onMsgBox(EventMap e, EventContext c)
{
    co_await handleMsgBox(e, c.sessionId, c.peerId);
}

QCoro::Task<> FfiModel::onPeerInfo(EventMap e, EventContext c)
{
    // Started with runDetached and not awaited, so this route returns while handlePeerInfo may
    // still be waiting for the touch-mode option.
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
    // Only the exact text "true" sets a flag; a missing or other value means not secure or not
    // direct.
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
    // The application may have no clipboard; a missing content key sets an empty text.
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
    // The id must parse as an integer inside int range: "5000000000" or "abc" is logged, bounded
    // by cappedText, and dropped.
    const auto id = eventValues::integer(e.value(QStringLiteral("id")));
    if (!id || *id < INT_MIN || *id > INT_MAX) {
        qDebug().noquote() << "chat_server_mode dropped: id is not an integer:" << cappedText(text(e, "id"), kMaxOutsideLine);
        co_return;
    }
    // The controlling side's own conversation cannot come from a client.
    if (*id == ChatModel::clientModeId) {
        qDebug().noquote() << "chat_server_mode dropped: the controlling side's id:" << text(e, "id");
        co_return;
    }
    if (const auto p = parent_.lock())
        co_await p->chatModel->receive(int(*id), text(e, "text"));
}

// The file model takes its seven events by name.
QCoro::Task<> FfiModel::onFileEvent(EventMap e, EventContext)
{
    // The event's own name tells the file model which of its seven actions to take.
    if (const auto p = parent_.lock())
        p->fileModel->handleEvent(e.value(QStringLiteral("name")).toString(), e);
    co_return;
}

QCoro::Task<> FfiModel::onPortForwardState(EventMap e, EventContext)
{
    bool ok = false;
    // Only 1 to 65535 passes: "0", "70000" or non-numeric text ends the handler without any
    // change.
    const int local = text(e, "local_port").toInt(&ok);
    // A port, so the map never holds more than there are ports.
    if (!ok || local < 1 || local > 65535)
        co_return;
    // Copied, changed and set back as a whole so that observers of idleForwards are notified of
    // one new map.
    QMap<int, QString> idle = idleForwards.value();
    // A listening port is removed; any other state records the port with its bounded reason,
    // replacing an earlier reason for that port.
    if (text(e, "listening") == QLatin1String("true"))
        idle.remove(local);
    else
        idle.insert(local, outsideLine(text(e, "reason")));
    idleForwards.set(std::move(idle));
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
    // The sides are switched in the core first; the connection is closed by the peer ID named in
    // the event, not by the session's own ID.
    co_await core_->sessionSwitchSides(c.sessionId);
    if (SessionShellPort* shell = shell_.get())
        shell->closeConnection(text(e, "peer_id"));
    else
        qDebug() << "switch_back: no window shell to close the connection";
}

QCoro::Task<> FfiModel::onPortableServiceRunning(EventMap e, EventContext c)
{
    const auto p = parent_.lock();
    if (!p)
        co_return;
    // The elevation model is told every state; only a running state also ends any pending wait
    // dialog.
    p->elevationModel->onPortableServiceRunning(e);
    // The peer runs elevated: the request was granted, nothing is left to
    // wait for.
    if (text(e, "running") == QLatin1String("true"))
        if (SessionDialogs* dialogs = p->dialogManager())
            endElevationWait(*dialogs, c.sessionId);
}

void FfiModel::startElevationWait(SessionDialogs& dialogs, QUuid sessionId, const QString& type)
{
    // Any earlier elevation timer is stopped, so one wait has one timeout, restarted by each
    // "wait-uac" box.
    dialogs.showWaitUacDialog(sessionId, type);
    cancelElevationWaitTimer();
    const std::weak_ptr<FFI> weak = parent_;
    elevationWaitTimer_ = timers_->start(elevationWaitMs, false, [weak, sessionId] {
        const auto p = weak.lock();
        if (!p)
            return;
        // The id is zeroed before endElevationWait so that its cancel does not try to stop the
        // timer that has just fired.
        p->ffiModel->elevationWaitTimer_ = 0;
        if (SessionDialogs* d = p->dialogManager())
            p->ffiModel->endElevationWait(*d, sessionId);
    });
}

void FfiModel::endElevationWait(SessionDialogs& dialogs, QUuid sessionId)
{
    cancelElevationWaitTimer();
    // The dialog is found by the session ID without braces plus "-wait-uac"; the timer is stopped
    // whichever way the wait ends.
    dialogs.dismissByTag(sessionId.toString(QUuid::WithoutBraces) + QStringLiteral("-wait-uac"));
}

void FfiModel::cancelElevationWaitTimer()
{
    // Zero means no timer, so calling this twice is harmless.
    if (elevationWaitTimer_)
        timers_->stop(elevationWaitTimer_);
    elevationWaitTimer_ = 0;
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
    if (PluginEventPort* plugins = plugins_.get())
        plugins->handleEvent(e);
    else
        qDebug() << "plugin_manager: no plugin framework";
    co_return;
}

QCoro::Task<> FfiModel::onPluginEvent(EventMap e, EventContext c)
{
    PluginEventPort* plugins = plugins_.get();
    if (!plugins) {
        qDebug() << "plugin_event: no plugin framework";
        co_return;
    }
    const std::weak_ptr<FFI> weak = parent_;
    // The plugin framework may ask for a message box; the callback reaches the session through the
    // weak FFI and shows it with the context of this event.
    plugins->handlePluginEvent(e, [weak, c](const EventMap& box) {
        if (const auto p = weak.lock())
            runDetached(p->ffiModel->handleMsgBox(box, c.sessionId, c.peerId), "handleMsgBox");
    });
}

QCoro::Task<> FfiModel::onPluginReload(EventMap e, EventContext)
{
    if (PluginEventPort* plugins = plugins_.get())
        plugins->handleReloading(e);
    else
        qDebug() << "plugin_reload: no plugin framework";
    co_return;
}

QCoro::Task<> FfiModel::onPluginOption(EventMap e, EventContext)
{
    if (PluginEventPort* plugins = plugins_.get())
        plugins->handleOption(e);
    else
        qDebug() << "plugin_option: no plugin framework";
    co_return;
}

QCoro::Task<> FfiModel::onSyncPeerPasswordToAb(EventMap e, EventContext)
{
    SessionShellPort* shell = shell_.get();
    // Only the main window syncs passwords, and only when both id and password are present;
    // otherwise nothing happens.
    if (!shell || !shell->isMainWindow())
        co_return;
    if (!e.contains(QStringLiteral("id")) || !e.contains(QStringLiteral("password")))
        co_return;
    const auto global = globalFfi();
    if (!global)
        co_return;
    // The address book is pushed only when changePassword reports true.
    if (global->abModel->changePassword(text(e, "id"), text(e, "password")))
        co_await global->abModel->pushAb(false, false);
}

QCoro::Task<> FfiModel::onCmFileTransferLog(EventMap e, EventContext)
{
    // The log goes to the global FFI's connection-manager file model whichever session it came
    // through, and is dropped without one.
    if (const auto global = globalFfi())
        global->cmFileModel->onFileTransferLog(e.value(QStringLiteral("log")));
    co_return;
}

// --- handlers ------------------------------------------------------------

void FfiModel::setConnectionType(const QString& peerId, bool secure, bool direct)
{
    // Kept in cachedData, which handleCachedPeerData replays, before the per-peer state is updated
    // when it exists.
    cachedData.secure = secure;
    cachedData.direct = direct;
    if (auto state = ConnectionTypeState::find(peerId)) {
        state->setSecure(secure);
        state->setDirect(direct);
    }
}

QCoro::Task<> FfiModel::handleCursorData(EventMap event)
{
    // Every cursor image is appended to the cache so a replay can rebuild all of them, not just
    // the last.
    cachedData.addCursorData(QJsonObject::fromVariantMap(event));
    const std::weak_ptr<FFI> weak = parent_;
    if (const auto p = weak.lock())
        co_await p->cursorModel->updateCursorData(event);
}

QCoro::Task<> FfiModel::handleCursorId(EventMap event)
{
    // Only the last cursor id is kept, since a replay needs only the cursor currently shown.
    cachedData.lastCursorId = QJsonObject::fromVariantMap(event);
    if (const auto p = parent_.lock())
        co_await p->cursorModel->updateCursorId(event);
}

QCoro::Task<> FfiModel::handleMsgBox(EventMap event, QUuid sessionId, QString peerId)
{
    const auto p = parent_.lock();
    if (!p)
        co_return;
    SessionDialogs* dialogs = p->dialogManager();
    // Missing texts read as empty ones: the box is still shown. Its title
    // and text are shown as they came, bounded and with their controls
    // visible.
    const MsgBoxTexts box {text(event, "type"), outsideLine(text(event, "title")), outsideLines(text(event, "text")), text(event, "link")};
    if (!dialogs) {
        qDebug().noquote() << "msgbox" << box.type << "not shown: the session has no dialogs";
        co_return;
    }
    const QString& type = box.type;
    // Types are tested in this order; the waiting text is matched only after every known type, so
    // a "success" box with that text takes the waiting-for-image path and anything else becomes a
    // generic box.
    if (type == QLatin1String("re-input-password")) {
        dialogs->wrongPasswordDialog(sessionId, box);
    } else if (type == QLatin1String("input-password")) {
        dialogs->enterPasswordDialog(sessionId);
    } else if (type == QLatin1String("session-login") || type == QLatin1String("session-re-login")) {
        dialogs->enterUserLoginDialog(sessionId);
    } else if (type == QLatin1String("session-login-password")) {
        dialogs->enterUserLoginAndPasswordDialog(sessionId);
    } else if (type == QLatin1String("restarting")) {
        // A restart box has no retry and no cancel button, and resets the retry delay to one
        // second.
        showMsgBox(sessionId, box, false, *dialogs, false);
    } else if (type == QLatin1String("wait-remote-accept-nook")) {
        dialogs->showWaitAcceptDialog(box);
    } else if (type == QLatin1String("on-uac") || type == QLatin1String("on-foreground-elevated")) {
        dialogs->showOnBlockDialog(sessionId, box);
    } else if (type == QLatin1String("wait-uac")) {
        // Shows the wait dialog and starts the elevation timeout in one step.
        startElevationWait(*dialogs, sessionId, type);
    } else if (type == QLatin1String("elevation-error")) {
        // The peer's refusal is its answer: the wait for it ends, and the
        // error's Cancel leaves the session open to input again.
        endElevationWait(*dialogs, sessionId);
        dialogs->showElevationError(sessionId, box);
    } else if (type == QLatin1String("relay-hint")) {
        showRelayHintDialog(sessionId, box, *dialogs, peerId);
    } else if (box.text == QLatin1String("Connected, waiting for image...")) {
        showConnectedWaitingForImage(*dialogs, sessionId, box);
    } else {
        // Retry is offered only when hasRetry is the text "true".
        showMsgBox(sessionId, box, text(event, "hasRetry") == QLatin1String("true"), *dialogs);
    }
}

void FfiModel::showMsgBox(QUuid sessionId, const MsgBoxTexts& box, bool hasRetry, SessionDialogs& dialogs,
                          std::optional<bool> hasCancel)
{
    // Only one retry timer is pending: a new box stops the previous one before deciding on its
    // own.
    dialogs.msgBox(sessionId, box, hasCancel, reconnectAction(sessionId));
    cancelRetryTimer();
    if (!hasRetry) {
        // A box without retry resets the backoff, so the next failing attempt starts again at one
        // second.
        retryDelaySeconds = 1;
        return;
    }
    const std::weak_ptr<FFI> weak = parent_;
    // The delay doubles per retrying box: 1 s, then 2 s, 4 s, 8 s and so on until
    // maxRetryDelaySeconds.
    retryTimer_ = timers_->start(retryDelaySeconds * 1000, false, [weak, sessionId] {
        const auto p = weak.lock();
        if (!p)
            return;
        // Zeroed first so the timer that fired is not stopped again by a later cancel.
        p->ffiModel->retryTimer_ = 0;
        p->ffiModel->reconnect(p->dialogManager(), sessionId, false);
    });
    // Doubling without a bound would overflow the timer after a day of
    // failures; an hour between attempts is as patient as it gets.
    retryDelaySeconds = std::min(retryDelaySeconds * 2, maxRetryDelaySeconds);
}

void FfiModel::reconnect(SessionDialogs* dialogs, QUuid sessionId, bool forceRelay)
{
    // Started with runDetached and not awaited; permissions are cleared so earlier grants do not
    // show until the peer sends them again.
    runDetached(core_->sessionReconnect(sessionId, forceRelay), "sessionReconnect");
    clearPermissions();
    if (!dialogs)
        return;
    // The box that led here (the connection error, the relay hint) has had
    // its answer: "Connecting..." shows alone for the attempt, not over it.
    dialogs->dismissAll();
    const std::weak_ptr<FFI> weak = parent_;
    // Cancelling the loading box closes the whole connection through the window shell.
    dialogs->showLoading(QStringLiteral("Connecting..."), [weak] {
        if (const auto p = weak.lock())
            p->ffiModel->closeConnection();
    });
}

SessionDialogs::Reconnect FfiModel::reconnectAction(QUuid sessionId) const
{
    const std::weak_ptr<FFI> weak = parent_;
    // Dialogs keep this callback, so it holds only a weak pointer and does nothing once the FFI is
    // gone.
    return [weak, sessionId](bool forceRelay) {
        if (const auto p = weak.lock())
            p->ffiModel->reconnect(p->dialogManager(), sessionId, forceRelay);
    };
}

void FfiModel::closeConnection() const
{
    const auto p = parent_.lock();
    SessionShellPort* shell = shell_.get();
    if (!shell) {
        qDebug() << "no window shell to close the connection";
        return;
    }
    // Without the FFI the shell is asked to close the connection for an empty peer ID.
    shell->closeConnection(p ? p->id : QString());
}

void FfiModel::tryShowAndroidActionsOverlay()
{
    const auto p = parent_.lock();
    // All four must hold: the FFI exists, the peer is Android, this is a normal connection and
    // keyboard permission is granted.
    if (!p || !isPeerAndroid() || p->connType != ConnType::defaultConn || !keyboard())
        return;
    const std::weak_ptr<FFI> weak = p;
    // The timer id is not kept, so clear and the destructor cannot stop it; the callback reads the
    // dialogs again when it fires.
    timers_->start(10, false, [weak] {
        const auto f = weak.lock();
        if (SessionDialogs* dialogs = f ? f->dialogManager() : nullptr)
            dialogs->showMobileActionsOverlay(weak);
    });
}

void FfiModel::showConnectedWaitingForImage(SessionDialogs& dialogs, QUuid sessionId, const MsgBoxTexts& box)
{
    // Once the first frame has arrived the box is not shown and no timer starts.
    if (!awaitingFirstFrame())
        return; // a frame is already shown
    dialogs.showWaitingForImage(sessionId, box);
    waitingDialogShown.set(true);
    cancelWaitingDialogTimer();
    const std::weak_ptr<FFI> weak = parent_;
    // If 1500 ms later no frame has come, the core is asked to input the OS password; a frame in
    // between makes the callback do nothing.
    waitingDialogTimer_ = timers_->start(1500, false, [weak, sessionId] {
        const auto p = weak.lock();
        if (!p)
            return;
        p->ffiModel->waitingDialogTimer_ = 0;
        if (p->ffiModel->awaitingFirstFrame())
            runDetached(p->ffiModel->core_->sessionInputOsPassword(sessionId), "sessionInputOsPassword");
    });
    runDetached(core_->sessionOnWaitingForImageDialogShow(sessionId), "sessionOnWaitingForImageDialogShow");
}

void FfiModel::showRelayHintDialog(QUuid sessionId, const MsgBoxTexts& box, SessionDialogs& dialogs, const QString& peerId)
{
    // relayTip is false when the box text contains either "10054" or "104", and true otherwise.
    const bool relayTip = !box.text.contains(QLatin1String("10054")) && !box.text.contains(QLatin1String("104"));
    QString forced;
    try {
        // An empty option or a failed read both count as not forced, so the dialog is told that
        // relay is not forced.
        forced = core_->mainGetPeerOptionSync(peerId, QStringLiteral("force-always-relay"));
    } catch (const std::exception& e) {
        qDebug() << "force-always-relay:" << e.what();
    }
    dialogs.showRelayHintDialog(sessionId, box, relayTip, forced.isEmpty(), reconnectAction(sessionId));
}

void FfiModel::cancelRetryTimer()
{
    if (retryTimer_)
        timers_->stop(retryTimer_);
    retryTimer_ = 0;
}

void FfiModel::cancelWaitingDialogTimer()
{
    if (waitingDialogTimer_)
        timers_->stop(waitingDialogTimer_);
    waitingDialogTimer_ = 0;
}

std::optional<Display> FfiModel::evtToDisplay(const QJsonObject& o)
{
    // Missing position and size fall back to 0, 0, 1080 and 720; any present value that is not a
    // finite number rejects the display.
    const auto x = number(o, "x", 0);
    const auto y = number(o, "y", 0);
    const auto width = number(o, "width", 1080);
    const auto height = number(o, "height", 720);
    if (!x || !y || !width || !height)
        return std::nullopt;
    // Both original sizes are optional but must be whole numbers when present: 1920.5 rejects,
    // while a width of 1920.5 is accepted and truncated. They are not kept.
    for (const char* key : {"original_width", "original_height"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !(v.isDouble() && v.toDouble() == std::trunc(v.toDouble())))
            return std::nullopt;
    }
    Display d;
    d.x = toInt(*x);
    d.y = toInt(*y);
    d.width = toInt(*width);
    d.height = toInt(*height);
    // Only the number 1 enables the embedded cursor; a missing key reads as 0.
    d.cursorEmbedded = o.value(QStringLiteral("cursor_embedded")).toDouble() == 1;
    return d;
}

QCoro::Task<> FfiModel::handlePeerInfo(EventMap event, QString peerId)
{
    const auto p = parent_.lock();
    if (!p)
        co_return;
    // Read once, so the branches below follow the connection type at the start even across the
    // wait for an option.
    const ConnType connType = p->connType;
    // What can be malformed is read before anything changes, so that a bad
    // event leaves the session as it was.
    const auto current = eventValues::integer(event.value(QStringLiteral("current_display")));
    if (!current || *current < INT_MIN || *current > INT_MAX) {
        qDebug().noquote() << "peer_info dropped: current_display is not an integer:" << cappedText(text(event, "current_display"), kMaxOutsideLine);
        co_return;
    }
    QList<Display> displays;
    // Displays and features are validated only for a normal connection; file transfer and other
    // types ignore them.
    if (connType == ConnType::defaultConn) {
        QString error;
        if (!parseDisplays(text(event, "displays"), displays, error)) {
            qDebug().noquote() << "peer_info dropped: displays:" << error;
            co_return;
        }
        if (event.contains(QStringLiteral("features")) && !isJsonObjectText(text(event, "features"))) {
            qDebug().noquote() << "peer_info dropped: features is not a JSON object";
            co_return;
        }
    }

    // The raw event is cached for replay before any field is read into pi.
    cachedData.peerInfo = QJsonObject::fromVariantMap(event);
    runDetached(core_->mainLoadRecentPeers(), "mainLoadRecentPeers");
    // A new peer info closes every open box of the session, such as a login or waiting box.
    if (SessionDialogs* dialogs = p->dialogManager())
        dialogs->dismissAll();
    pi.version = text(event, "version");
    // What the peer says of itself is shown: bounded, its controls visible.
    pi.username = outsideLine(text(event, "username"));
    pi.hostname = outsideLine(text(event, "hostname"));
    pi.platform = outsideLine(text(event, "platform"));
    pi.sasEnabled = text(event, "sas_enabled") == QLatin1String("true");
    // The cast cannot overflow because the range was checked above.
    pi.currentDisplay = int(*current);
    if (auto state = CurrentDisplayState::find(peerId))
        state->set(pi.currentDisplay);

    if (isPeerAndroid()) {
        touchMode = true;
    } else {
        const QUuid session = sessionId_;
        const QString key = QStringLiteral("touch-mode");
        std::optional<QString> touch;
        try {
            // The local shared pointer keeps the FFI alive across this wait; a failed read leaves
            // touch mode off.
            touch = co_await core_->sessionGetOption(session, key);
        } catch (const std::exception& e) {
            qDebug() << "touch-mode:" << e.what();
        }
        touchMode = touch && !touch->isEmpty();
    }

    SessionShellPort* shell = shell_.get();
    if (connType == ConnType::fileTransfer) {
        runDetached(p->fileModel->onReady(), "file model onReady");
    } else if (connType == ConnType::defaultConn) {
        pi.displays = displays;
        if (shell)
            shell->setDisplaysCount(int(displays.size()));
        // An index outside the list leaves activeDisplay as it was and sends no size: with two
        // displays, index 2 is skipped.
        if (pi.currentDisplay >= 0 && pi.currentDisplay < displays.size()) {
            activeDisplay = displays.at(pi.currentDisplay);
            updateSessionWidthHeight(sessionId_);
        }
        // An empty list changes neither the retry delay nor the first-frame flag.
        if (!displays.isEmpty()) {
            retryDelaySeconds = 1;
            awaitingFirstFrame.set(true);
        }
        p->elevationModel->onPeerInfo(pi);
        bool viewOnlyToggle = false;
        // A failed read counts as view-only off.
        try {
            viewOnlyToggle = core_->sessionGetToggleOptionSync(sessionId_, QStringLiteral("view-only"));
        } catch (const std::exception& e) {
            qDebug() << "view-only:" << e.what();
        }
        setViewOnly(peerId, viewOnlyToggle);
        // Only checked and logged when it is not a JSON object; nothing from it is stored.
        const QString additions = text(event, "platform_additions");
        if (!additions.isEmpty()) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(additions.toUtf8(), &error);
            if (!doc.isObject())
                qDebug().noquote() << QStringLiteral("Failed to decode platform_additions ")
                        + (error.error == QJsonParseError::NoError ? QStringLiteral("not an object") : error.errorString());
        }
    }
    // Set after every field is filled, so the phase recomputed by the subscription sees complete
    // peer info.
    pi.received.set(true);
    if (shell)
        shell->resetLastResolutionGroupValues(peerId);
    emit changed();
}

void FfiModel::setViewOnly(const QString& peerId, bool value)
{
    try {
        // Older peers know no view-only mode.
        if (core_->versionToNumber(pi.version) < core_->versionToNumber(QStringLiteral("1.2.0")))
            return;
    } catch (const std::exception& e) {
        qDebug() << "view-only: the peer's version cannot be compared:" << e.what();
        return;
    }
    if (auto state = ShowRemoteCursorState::find(peerId)) {
        // View-only always shows the remote cursor; otherwise the session's own toggle decides,
        // and a failed read hides it.
        bool show = value;
        if (!show) {
            try {
                show = core_->sessionGetToggleOptionSync(sessionId_, QStringLiteral("show-remote-cursor"));
            } catch (const std::exception& e) {
                qDebug() << "show-remote-cursor:" << e.what();
            }
        }
        state->set(show);
    }
    // changed is emitted only when the value really changes.
    if (viewOnly != value) {
        viewOnly = value;
        emit changed();
    }
}

QCoro::Task<> FfiModel::handleSyncPeerInfo(EventMap event, QUuid sessionId)
{
    // Without a displays key only changed is emitted; a malformed list drops the event without
    // emitting.
    if (event.contains(QStringLiteral("displays"))) {
        QList<Display> displays;
        QString error;
        if (!parseDisplays(text(event, "displays"), displays, error)) {
            qDebug().noquote() << "sync_peer_info dropped: displays:" << error;
            co_return;
        }
        // The cache keeps the raw text so a replay of peer info parses the same list.
        cachedData.peerInfo.insert(QStringLiteral("displays"), text(event, "displays"));
        pi.displays = displays;
        if (SessionShellPort* shell = shell_.get())
            shell->setDisplaysCount(int(displays.size()));
        // The active display follows only when the current index still fits the new list.
        if (pi.currentDisplay >= 0 && pi.currentDisplay < displays.size())
            updateCurDisplay(sessionId, displays.at(pi.currentDisplay));
    }
    emit changed();
}

QCoro::Task<> FfiModel::handleSwitchDisplay(EventMap event, QUuid sessionId, QString peerId)
{
    // All eight values must be present as text; a number or missing key drops the event before
    // anything changes.
    for (const char* key : {"display", "x", "y", "width", "height", "cursor_embedded", "original_width", "original_height"}) {
        if (event.value(QLatin1String(key)).userType() != QMetaType::QString) {
            qDebug().noquote() << "switch_display dropped:" << key << "is missing or no text";
            co_return;
        }
    }
    const auto index = eventValues::integer(event.value(QStringLiteral("display")));
    if (!index || *index < INT_MIN || *index > INT_MAX) {
        qDebug().noquote() << "switch_display dropped: display is not an integer:" << cappedText(text(event, "display"), kMaxOutsideLine);
        co_return;
    }
    // An index past the peer's displays names no display: it would show
    // as a display the menus cannot offer.
    if (*index < 0 || (!pi.displays.isEmpty() && *index >= pi.displays.size())) {
        qDebug().noquote() << "switch_display dropped: no display" << *index << "of" << pi.displays.size();
        co_return;
    }
    pi.currentDisplay = int(*index);
    Display d;
    // A value the parsers reject falls back to 0, 0, 1080, 720 and no embedded cursor, as
    // evtToDisplay does.
    d.x = toInt(eventValues::real(event.value(QStringLiteral("x"))).value_or(0));
    d.y = toInt(eventValues::real(event.value(QStringLiteral("y"))).value_or(0));
    d.width = toInt(double(eventValues::integer(event.value(QStringLiteral("width"))).value_or(1080)));
    d.height = toInt(double(eventValues::integer(event.value(QStringLiteral("height"))).value_or(720)));
    d.cursorEmbedded = eventValues::integer(event.value(QStringLiteral("cursor_embedded"))).value_or(0) == 1;
    updateCurDisplay(sessionId, d);
    if (auto state = CurrentDisplayState::find(peerId))
        state->set(pi.currentDisplay);
    if (const auto p = parent_.lock())
        p->recordingModel->onSwitchDisplay();
    emit changed();
}

void FfiModel::updateCurDisplay(QUuid sessionId, const Display& display)
{
    // An unchanged display neither moves the cursor origin nor resends the size.
    if (display == activeDisplay)
        return;
    // The cursor model is told only of a new origin; a size change alone skips it.
    if (display.x != activeDisplay.x || display.y != activeDisplay.y) {
        if (const auto p = parent_.lock())
            p->cursorModel->updateDisplayOrigin(display.x, display.y);
    }
    activeDisplay = display;
    updateSessionWidthHeight(sessionId);
}

void FfiModel::updatePermission(EventMap event, QString peerId)
{
    // Every key but an empty one and "name" becomes a permission; "true" grants it and any other
    // value denies it.
    for (auto it = event.constBegin(); it != event.constEnd(); ++it) {
        if (it.key().isEmpty() || it.key() == QLatin1String("name"))
            continue;
        // Entries merge with those already held, so a permission missing from this event keeps its
        // previous value.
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
    emit changed();
    // Only "on" blocks input; missing or other values unblock.
    if (auto state = BlockInputState::find(peerId))
        state->set(text(event, "input_state") == QLatin1String("on"));
}

QCoro::Task<> FfiModel::updatePrivacyMode(QUuid sessionId, QString peerId)
{
    emit changed();
    auto state = PrivacyModeState::find(peerId);
    if (!state)
        co_return;
    try {
        // The event carries no value: the toggle is read from the core for this session.
        state->set(core_->sessionGetToggleOptionSync(sessionId, QStringLiteral("privacy-mode")));
    } catch (const std::exception&) {
        // the toggle is kept as it was
    }
}

void FfiModel::handleAliasChanged(EventMap event)
{
    // Not guarded: without the peer's alias text the handler ends here.
    auto alias = PeerStringOption::find(text(event, "id"));
    // Every tab label and window title of the device shows it: bounded, on
    // one line, and what would turn it round ("abc\u202Eexe.txt" reads
    // "abctxt.exe") or hide in it shown by its code.
    const QString value = outsideLine(text(event, "alias"));
    // Set only when the bounded text differs, so an unchanged alias notifies no one.
    if ((*alias)() != value)
        alias->set(value);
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
    SessionShellPort* shell = shell_.get();
    if (!shell) {
        qDebug() << "on_url_scheme_received: no window shell";
        co_return;
    }
    // A link with this scheme prefix is offered to the shell first; if the shell declines it, the
    // checks below still run.
    if (url.startsWith(QLatin1String("brisko://")) && shell->handleUriLink(url))
        co_return;
    if (url == QLatin1String("close")) {
        qDebug() << "closing all instances";
        // Queued, so that the event that asked for it ends first.
        QTimer::singleShot(0, [weak = std::weak_ptr<SessionShellPort>(shell_)] {
            if (auto s = weak.lock())
                runDetached(s->closeAllWindows(), "closeAllWindows");
        });
        co_return;
    }
    // Any other text, including a link the shell declined, just raises the window.
    shell->windowOnTop();
}

QCoro::Task<> FfiModel::handleCachedPeerData(CachedPeerData data, QString peerId)
{
    // This box matches the waiting text in handleMsgBox, so the replay shows the waiting-for-image
    // dialog when no frame has arrived yet.
    EventMap waiting {{QStringLiteral("type"), QStringLiteral("success")},
                      {QStringLiteral("title"), QStringLiteral("Successful")},
                      {QStringLiteral("text"), QStringLiteral("Connected, waiting for image...")},
                      {QStringLiteral("link"), QString()}};
    // Each step is started in this order with runDetached and none is awaited, so later steps can
    // start before earlier ones finish.
    runDetached(handleMsgBox(waiting, sessionId_, peerId), "handleMsgBox");
    runDetached(updatePrivacyMode(sessionId_, peerId), "updatePrivacyMode");
    setConnectionType(peerId, data.secure, data.direct);
    runDetached(handlePeerInfo(data.peerInfo.toVariantMap(), peerId), "handlePeerInfo");
    // Every cached cursor image is replayed before the last cursor id, which picks among them.
    for (const QJsonValue& cursor : std::as_const(data.cursorDataList))
        runDetached(handleCursorData(cursor.toObject().toVariantMap()), "handleCursorData");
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
    // The view style is refreshed even when the size is invalid.
    runDetached(p->canvasModel->updateViewStyle(), "updateViewStyle");
    // A zero or negative side is logged and no size is sent: 0 by 720 is rejected.
    if (activeDisplay.width < 1 || activeDisplay.height < 1) {
        qDebug().nospace() << "invalid display size (" << activeDisplay.width << "," << activeDisplay.height << ")";
        return;
    }
    runDetached(core_->sessionSetSize(sessionId, quint64(activeDisplay.width), quint64(activeDisplay.height)),
                "sessionSetSize");
}
