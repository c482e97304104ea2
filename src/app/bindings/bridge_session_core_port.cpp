/*
 * Implements the session core port and assembles a session's full set of ports. Each
 * SessionCorePort method passes straight to the bridge, returning its task without co_await so the
 * call is an ordinary function rather than a coroutine. Frame access (RGBA size, buffer, advance),
 * texture registration, the event callback and invokeMethod go to platformFFI() itself; the other
 * calls go through coreBind(), and translate uses the global rule. bridgeSessionPorts() builds a
 * new set of objects on every call, with one recording object filling two slots.
 */
#include "bridge_session_core_port.h"
#include "bridge_session_dialog_core.h"

#include "bridge_core_helpers.h"
#include "bridge_file_core_port.h"
#include "bridge_input_core_port.h"
#include "bridge_recording_core_port.h"
#include "ffi_ab_core_port.h"
#include "ffi_server_core_port.h"
#include "platform_ffi_access.h"
#include "translation_and_options.h"

// The bridge's tasks are handed on as they are, not awaited here: its
// calls are made when the method is called, as the models expect.

QString BridgeSessionCorePort::sessionAddSync(QUuid sessionId, const QString& peerId, bool isFileTransfer, bool isPortForward,
                                              bool isRdp, const QString& switchUuid, bool forceRelay, const QString& password)
{
    // Returns the bridge's string as is; the password is only passed through, not kept by this
    // object.
    return coreBind().sessionAddSync(sessionId, peerId, isFileTransfer, isPortForward, isRdp, switchUuid, forceRelay,
                                     password);
}

// The session's event stream comes straight from the bridge; the caller consumes it.
BriskoStream<EventToUI> BridgeSessionCorePort::sessionStart(QUuid sessionId, const QString& peerId)
{
    return coreBind().sessionStart(sessionId, peerId);
}

QCoro::Task<> BridgeSessionCorePort::sessionClose(QUuid sessionId)
{
    // No co_await here, so an exception thrown while creating the bridge's task surfaces from this
    // call, not from awaiting.
    return coreBind().sessionClose(sessionId);
}

QCoro::Task<> BridgeSessionCorePort::sessionReconnect(QUuid sessionId, bool forceRelay)
{
    return coreBind().sessionReconnect(sessionId, forceRelay);
}

QCoro::Task<> BridgeSessionCorePort::sessionLogin(QUuid sessionId, const QString& osUsername, const QString& osPassword,
                                                  const QString& password, bool remember)
{
    return coreBind().sessionLogin(sessionId, osUsername, osPassword, password, remember);
}

QCoro::Task<> BridgeSessionCorePort::sessionInputOsPassword(QUuid sessionId)
{
    return coreBind().sessionInputOsPassword(sessionId);
}

QCoro::Task<> BridgeSessionCorePort::sessionOnWaitingForImageDialogShow(QUuid sessionId)
{
    return coreBind().sessionOnWaitingForImageDialogShow(sessionId);
}

QCoro::Task<> BridgeSessionCorePort::sessionSwitchSides(QUuid sessionId)
{
    return coreBind().sessionSwitchSides(sessionId);
}

QCoro::Task<> BridgeSessionCorePort::sessionRefresh(QUuid sessionId)
{
    return coreBind().sessionRefresh(sessionId);
}

// Width and height are already unsigned; unlike the recording port, nothing clamps them here.
QCoro::Task<> BridgeSessionCorePort::sessionSetSize(QUuid sessionId, quint64 width, quint64 height)
{
    return coreBind().sessionSetSize(sessionId, width, height);
}

QCoro::Task<std::optional<QString>> BridgeSessionCorePort::sessionGetOption(QUuid sessionId, const QString& key)
{
    return coreBind().sessionGetOption(sessionId, key);
}

bool BridgeSessionCorePort::sessionGetToggleOptionSync(QUuid sessionId, const QString& key)
{
    // Answers synchronously, unlike sessionGetOption's task.
    return coreBind().sessionGetToggleOptionSync(sessionId, key);
}

QCoro::Task<std::optional<QString>> BridgeSessionCorePort::sessionGetViewStyle(QUuid sessionId)
{
    return coreBind().sessionGetViewStyle(sessionId);
}

QCoro::Task<> BridgeSessionCorePort::sessionSetViewStyle(QUuid sessionId, const QString& style)
{
    return coreBind().sessionSetViewStyle(sessionId, style);
}

QCoro::Task<std::optional<QString>> BridgeSessionCorePort::sessionGetScrollStyle(QUuid sessionId)
{
    return coreBind().sessionGetScrollStyle(sessionId);
}

QCoro::Task<> BridgeSessionCorePort::sessionSetUiOption(QUuid sessionId, const QString& value)
{
    return coreBind().sessionSetUiOption(sessionId, value);
}

QString BridgeSessionCorePort::mainGetPeerOptionSync(const QString& peerId, const QString& key)
{
    return coreBind().mainGetPeerOptionSync(peerId, key);
}

QString BridgeSessionCorePort::getLocalUiOption(const QString& key)
{
    return coreBind().getLocalUiOption(key);
}

QCoro::Task<> BridgeSessionCorePort::mainLoadRecentPeers()
{
    return coreBind().mainLoadRecentPeers();
}

qint64 BridgeSessionCorePort::versionToNumber(const QString& version)
{
    return coreBind().versionToNumber(version);
}

bool BridgeSessionCorePort::mainUseTextureRender()
{
    return coreBind().mainUseTextureRender();
}

quint64 BridgeSessionCorePort::getRgbaSize(QUuid sessionId)
{
    // The three frame calls use platformFFI() rather than coreBind(); getRgba takes a size, which
    // this call can supply.
    return platformFFI().getRgbaSize(sessionId);
}

std::optional<std::span<const uint8_t>> BridgeSessionCorePort::getRgba(QUuid sessionId, quint64 size)
{
    // std::span owns no bytes, so holding it keeps no copy of the frame; an empty optional passes
    // through unchanged.
    return platformFFI().getRgba(sessionId, size);
}

void BridgeSessionCorePort::nextRgba(QUuid sessionId)
{
    platformFFI().nextRgba(sessionId);
}

int BridgeSessionCorePort::getNextTextureKey()
{
    return coreBind().getNextTextureKey();
}

void BridgeSessionCorePort::registerTexture(QUuid sessionId, quint64 pointer)
{
    // Registration goes to platformFFI(), while the key above comes from coreBind().
    platformFFI().registerTexture(sessionId, pointer);
}

QCoro::Task<> BridgeSessionCorePort::setEventCallback(EventHandler handler)
{
    // The handler is moved on; this object keeps no copy.
    return platformFFI().setEventCallback(std::move(handler));
}

// The global qualifier is needed because this member has the same name: without it the call would
// recurse into this method.
QString BridgeSessionCorePort::translate(const QString& key)
{
    // The one rule of the UI's texts, as everywhere else.
    return ::translate(key);
}

QCoro::Task<bool> BridgeSessionCorePort::invokeMethod()
{
    // Takes no arguments and returns the platform's task and its bool unchanged.
    return platformFFI().invokeMethod();
}

SessionPorts bridgeSessionPorts()
{
    // One BridgeRecordingCorePort serves both quality and recording, so those two slots share one
    // object.
    const auto media = std::make_shared<BridgeRecordingCorePort>();
    // The shell, the plugins and what the sessions share are the instance's,
    // not the bridge's: the window's bindings add them. The timers stay
    // null: each session model runs its own on the UI loop.
    SessionPorts ports;
    // Every other slot gets its own new object, so separate calls to bridgeSessionPorts() share
    // nothing.
    ports.core = std::make_shared<BridgeSessionCorePort>();
    ports.input = std::make_shared<BridgeInputCorePort>();
    ports.files = std::make_shared<BridgeFileCorePort>();
    ports.quality = media;
    ports.recording = media;
    // The address book and server slots use the Ffi-named ports; dialogs get
    // BridgeSessionDialogCore, whose login may go through the global FFI.
    ports.ab = std::make_shared<FfiAbCorePort>();
    ports.server = std::make_shared<FfiServerCorePort>();
    ports.dialogs = std::make_shared<BridgeSessionDialogCore>();
    return ports;
}
