/*
 * Builds one session's models around shared ports, and runs its event stream. create makes every
 * model with a weak pointer back to the session, then links the models to each other. start binds
 * the peer in the core and listens to its stream. Each item is a frame, the "close" text or a JSON
 * event: frames take either a synchronous path or the handleFrame task, and JSON events go to the
 * FfiModel dispatcher. close marks the session closed, saves the canvas, clears the models and may
 * close the core session; detached tasks hold only weak pointers and stop once the session is gone
 * or closed.
 */
#include "ffi.h"

#include "api_server_http.h"
#include "detached_task.h"
#include "ffi_file_session.h"
#include "ffi_input_session_port.h"
#include "flat_json.h"
#include "kit_vocabulary.h"
#include "outside_text.h"
#include "qt_model_timers.h"
#include "session_shell_port.h"

#include <QDebug>
#include <QJsonObject>
#include <QTimer>

namespace {

// When the core throws, the key itself serves as the text.
QString translateText(SessionCorePort& core, const QString& key)
{
    try {
        return core.translate(key);
    } catch (const std::exception&) {
        return key; // no core to ask: the key is the text
    }
}

// When the core throws, the answer is empty.
QString storedPeerTab(SessionCorePort& core)
{
    try {
        return core.getLocalUiOption(QStringLiteral("peer-tab-index"));
    } catch (const std::exception&) {
        return {}; // no core to ask: the first tab
    }
}

} // namespace

std::shared_ptr<FFI> FFI::create(SessionPorts ports, bool mainInstance, QUuid sessionId)
{
    auto ffi = std::make_shared<FFI>(Passkey {}, std::move(ports), sessionId);
    // The models get a weak pointer so they can reach the session without keeping it alive.
    const std::weak_ptr<FFI> weak = ffi;
    const SessionPorts& p = ffi->ports_;
    // The models copy the session id, so it is set before they are made.
    ffi->imageModel = std::make_unique<ImageModel>(weak, sessionId, p.core);
    ffi->ffiModel = std::make_unique<FfiModel>(weak, sessionId, p.core, p.timers, p.shell, p.plugins);
    ffi->cursorModel = std::make_unique<CursorModel>(weak, p.cursors);
    ffi->canvasModel = std::make_unique<CanvasModel>(weak, sessionId, p.core);
    ServerModel::Services server;
    server.core = p.server;
    // The lambda holds its own copy of the core pointer, so translation works for as long as the
    // server model keeps it.
    server.translate = [core = p.core](const QString& key) { return translateText(*core, key); };
    // The server model lets go of its own hold only, never a page's.
    server.releaseKeepAwake = [weak, keepAwake = p.keepAwake] {
        const auto self = weak.lock();
        if (self && keepAwake)
            keepAwake->release(self->serverModel.get());
    };
    ffi->serverModel = std::make_unique<ServerModel>(server);
    ffi->chatModel = std::make_unique<ChatModel>(weak);
    // The window's one job counter, shared by its sessions; a session
    // bundled without one counts its own.
    auto jobID = p.jobs ? p.jobs : std::make_shared<JobID>();
    ffi->fileModel = std::make_unique<FileModel>(FileModel::Ports {p.files,
                                                                   std::make_shared<FfiFileSession>(weak),
                                                                   std::make_shared<QtModelTimers>(), jobID});
    ffi->peerTabModel = std::make_unique<PeerTabModel>(storedPeerTab(*p.core));
    ffi->groupModel = std::make_unique<GroupModel>();
    {
        const auto core = p.ab;
        const auto http = std::make_shared<ApiServerHttp>();
        const auto ui = std::make_shared<SlotAbUi>(p.abUi, [core = p.core](const QString& key) { return translateText(*core, key); });
        // Only the main instance folds recent sessions into the book.
        std::shared_ptr<ModelTimers> timers;
        // Without the main instance the timers stay null, and the address book model gets no
        // timers.
        if (mainInstance)
            timers = std::make_shared<QtModelTimers>();
        ffi->abModel = std::make_unique<AbModel>(AbModel::Services {core, http, ui, timers});
        // The user model is bound only after the address book and group models exist, because it
        // takes their pointers.
        ffi->userModel.bind(UserModel::Services {core, http, ui, p.userRefreshing},
                            ffi->abModel.get(), ffi->groupModel.get());
        ffi->abModel->setUserModel(&ffi->userModel);
        ffi->abModel->setPeerTabModel(ffi->peerTabModel.get());
    }
    ffi->qualityMonitorModel = std::make_unique<QualityMonitorModel>(p.quality);
    ffi->recordingModel = std::make_unique<RecordingModel>(weak, p.recording);
    ffi->inputModel = std::make_unique<InputModel>(InputModel::Ports {p.input, std::make_shared<FfiInputSessionPort>(weak),
                                                                      std::make_shared<QtModelTimers>(), p.keyboardGrab,
                                                                      sessionId, p.heldKeys});
    ffi->elevationModel = std::make_unique<ElevationModel>();
    ffi->cmFileModel = std::make_unique<CmFileModel>();
    // The cross links are set only once all the models exist, since each one takes another's
    // pointer.
    ffi->serverModel->setChatModel(ffi->chatModel.get());
    ffi->serverModel->setFileModel(ffi->cmFileModel.get());
    ffi->chatModel->setServerModel(ffi->serverModel.get());
    ffi->cmFileModel->setServerModel(ffi->serverModel.get());
    ffi->cmFileModel->setChatModel(ffi->chatModel.get());
    return ffi;
}

// dialogManager_ reads ports_ after the move, so it relies on ports_ being declared before it.
FFI::FFI(Passkey, SessionPorts ports, QUuid id) :
    sessionId(id), ports_(std::move(ports)), dialogManager_(ports_.sessionDialogs)
{
}

FFI::~FFI()
{
    // Cancelling the stream stops further callbacks; those already queued find the session gone
    // through the weak pointer.
    stream_.cancel();
}

void FFI::start(const QString& peerId, StartArgs args)
{
    // Reopened before the stream starts, so its first events are not dropped as belonging to a
    // closed session.
    setClosed(false);
    if (args.isFileTransfer) {
        connType = ConnType::fileTransfer;
    } else if (args.isPortForward) {
        connType = ConnType::portForward;
    } else {
        chatModel->resetClientMode();
        connType = ConnType::defaultConn;
        canvasModel->setId(peerId);
        cursorModel->setId(peerId);
    }
    SessionCorePort& bind = *ports_.core;
    // With a tab window id the core session is not added here; instead, that window's cached data
    // is fetched on the first event.
    if (!args.tabWindowId) {
        try {
            bind.sessionAddSync(sessionId, peerId, args.isFileTransfer, args.isPortForward, args.isRdp,
                                args.switchUuid.value_or(QString()), args.forceRelay.value_or(false),
                                args.password.value_or(QString()));
        } catch (const std::exception& e) {
            qDebug() << "sessionAddSync:" << e.what();
        }
    }
    stream_ = bind.sessionStart(sessionId, peerId);
    const FfiModel::Dispatcher dispatcher = ffiModel->startEventListener(sessionId, peerId);
    try {
        // If the core cannot answer, frames fall back to the copied picture path.
        useTextureRender_ = bind.mainUseTextureRender();
    } catch (const std::exception& e) {
        qDebug() << "mainUseTextureRender:" << e.what();
        useTextureRender_ = false;
    }

    const std::weak_ptr<FFI> weak = weak_from_this();
    // The shared flag lives across callbacks, so the cached data is requested once per start.
    auto cachedDataRequested = std::make_shared<bool>(false);
    const std::optional<int> tabWindowId = args.tabWindowId;
    stream_.listen(
        [weak, dispatcher, cachedDataRequested, tabWindowId, peerId](EventToUI item) {
            const auto self = weak.lock();
            // Once the session is closed, items are ignored, frames included.
            if (!self || self->isClosed())
                return;
            if (tabWindowId && !*cachedDataRequested) {
                *cachedDataRequested = true;
                const int windowId = *tabWindowId;
                // The fetch is deferred to the event loop, outside the stream callback.
                QTimer::singleShot(0, [weak, windowId, peerId] {
                    runDetached(fetchCachedData(weak, windowId, peerId), "cached session data");
                });
            }
            // Frames come by the hundred a second: the one of a session
            // that already shows its picture takes no task of its own.
            if (item.isRgba() && self->showFrameAtOnce())
                return;
            // Each remaining item runs as its own detached task that holds only the weak pointer.
            runDetached(handleItem(weak, std::move(item), dispatcher), QStringLiteral("session event"));
        },
        [](const BridgeError& e) { qDebug() << "session stream:" << e.what(); });
    id = peerId;
}

QCoro::Task<> FFI::handleItem(std::weak_ptr<FFI> weak, EventToUI item, FfiModel::Dispatcher dispatcher)
{
    // Frames carry no text; the core keeps the picture and handleFrame reads it.
    if (item.isRgba()) {
        co_await handleFrame(weak);
        co_return;
    }
    const QString text = item.field0();
    // The "close" text marks the session closed; later items are then dropped by the listener.
    if (text == QLatin1String("close")) {
        if (const auto self = weak.lock())
            self->setClosed(true);
        qDebug() << "Exit session event loop";
        co_return;
    }
    // As the global events: texts under names are read in one pass.
    QJsonParseError error;
    std::optional<EventMap> event = readJsonEventMap(text, &error);
    if (!event) {
        // No parse error means the text was valid JSON but not an object.
        const QString why = error.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object") : error.errorString();
        // The start of it names it; all of it may be megabytes.
        qDebug().noquote() << QStringLiteral("json.decode fail1(): ") + why + QStringLiteral(", ") + cappedText(text, kMaxOutsideLine);
        co_return;
    }
    co_await dispatcher(std::move(*event));
}

QCoro::Task<> FFI::handleFrame(std::weak_ptr<FFI> weak)
{
    const auto self = weak.lock();
    if (!self || self->isClosed())
        co_return;
    // With texture rendering the picture never passes through here; only the first-frame
    // bookkeeping runs.
    if (self->useTextureRender_) {
        co_await self->onEvent2UIRgba();
        co_return;
    }
    SessionCorePort& platform = *self->ports_.core;
    const quint64 size = platform.getRgbaSize(self->sessionId);
    // Zero means no frame is waiting.
    if (size == 0)
        co_return;
    // A frame that is not one picture of the active display would be read
    // past its end or shown torn; the core gets its buffer back all the
    // same.
    if (!self->imageModel->fitsDisplay(size)) {
        const Display& d = self->ffiModel->activeDisplay;
        qDebug().nospace() << "frame of " << size << " bytes dropped: the display is " << d.width << "x" << d.height;
        platform.nextRgba(self->sessionId);
        co_return;
    }
    const auto bytes = platform.getRgba(self->sessionId, size);
    if (!bytes)
        co_return;
    // id and the frame number are read before the awaits, since close can clear id meanwhile and
    // the update must name the peer the frame came from.
    const QString peerId = self->id;
    // The copy comes first: the core's buffer is only valid until it is
    // handed back, and the bookkeeping below waits.
    if (!self->imageModel->copyFrame(*bytes))
        co_return;
    const quint64 frame = self->imageModel->frameNumber();
    co_await self->onEvent2UIRgba();
    co_await self->imageModel->update(peerId, frame);
}

// Returns true when it took care of the frame, whether shown, dropped or failed, so the listener
// starts no task. It returns false with texture rendering, before the first frame, or before any
// image exists, leaving those cases to handleFrame.
bool FFI::showFrameAtOnce()
{
    if (useTextureRender_ || ffiModel->awaitingFirstFrame() || !imageModel->hasImage())
        return false;
    try {
        SessionCorePort& platform = *ports_.core;
        const quint64 size = platform.getRgbaSize(sessionId);
        if (size == 0)
            return true;
        if (!imageModel->fitsDisplay(size)) {
            const Display& d = ffiModel->activeDisplay;
            qDebug().nospace() << "frame of " << size << " bytes dropped: the display is " << d.width << "x" << d.height;
            platform.nextRgba(sessionId);
            return true;
        }
        const auto bytes = platform.getRgba(sessionId, size);
        if (!bytes || !imageModel->copyFrame(*bytes))
            return true;
        // What onEvent2UIRgba does for a frame after the first.
        if (ffiModel->waitingDialogShown()) {
            ffiModel->waitingDialogShown.set(false);
            ffiModel->cancelWaitingDialogTimer();
            ffiModel->clearWaitingForImage();
        }
        imageModel->showCopied();
    } catch (const std::exception& e) {
        // The frame still counts as handled, so it is not passed on to a task.
        qDebug().noquote() << QStringLiteral("session event failed: ") + QString::fromUtf8(e.what());
    }
    return true;
}

QCoro::Task<> FFI::onEvent2UIRgba()
{
    // Holds the session across the awaits below.
    const auto self = shared_from_this();
    // The waiting dialog is hidden on any frame that finds it shown.
    if (ffiModel->waitingDialogShown()) {
        ffiModel->waitingDialogShown.set(false);
        ffiModel->cancelWaitingDialogTimer();
        ffiModel->clearWaitingForImage();
    }
    // Everything below runs only for the first frame after start: dialogs are dismissed, view and
    // scroll styles set, and the first-image callbacks called with the peer id.
    if (!ffiModel->awaitingFirstFrame())
        co_return;
    ffiModel->awaitingFirstFrame.set(false);
    if (dialogManager_)
        dialogManager_->dismissAll();
    co_await canvasModel->updateViewStyle();
    co_await canvasModel->updateScrollStyle();
    // A callback may add another one; this frame calls those it found.
    const auto callbacks = imageModel->firstImageCallbacks;
    for (const auto& callback : callbacks)
        callback(id);
}

QCoro::Task<> FFI::fetchCachedData(std::weak_ptr<FFI> weak, int tabWindowId, QString peerId)
{
    // Only the shell is taken while the session is locked; the session is not held across the wait
    // for the window's answer.
    std::shared_ptr<SessionShellPort> shell;
    if (const auto self = weak.lock())
        shell = self->ports_.shell;
    if (!shell) {
        qDebug() << "Unreachable, the cached data is empty.";
        co_return;
    }
    const std::optional<QString> answer = co_await shell->invokeWindowMethod(tabWindowId, kit::call::getCachedSessionData, peerId);
    if (!answer) {
        qDebug() << "Unreachable, the cached data is empty.";
        co_return;
    }
    const auto data = CachedPeerData::fromString(*answer);
    if (!data) {
        qDebug() << "Unreachable, the cached data cannot be decoded.";
        co_return;
    }
    // The session is locked again after the wait, since it may have closed or gone meanwhile.
    const auto self = weak.lock();
    if (!self || self->isClosed())
        co_return;
    // The cached data is applied in its own task, while the refresh request is awaited here.
    runDetached(self->ffiModel->handleCachedPeerData(*data, peerId), "handleCachedPeerData");
    co_await self->ports_.core->sessionRefresh(self->sessionId);
}

void FFI::setClosed(bool value)
{
    closed_ = value;
    // The guard covers calls made before create has built ffiModel; otherwise the phase is updated
    // on every change.
    if (ffiModel)
        ffiModel->updatePhase();
}

QCoro::Task<> FFI::close(bool closeSession)
{
    const auto self = shared_from_this();
    // Marking the session closed first makes the stream drop any frames and events that arrive
    // during the awaits below.
    setClosed(true);
    chatModel->close();
    if (imageModel->hasImage()) {
        try {
            // The canvas is saved only when a picture was shown, with the cursor position taken
            // relative to its display's origin.
            co_await setCanvasConfig(*ports_.core, sessionId, cursorModel->x() - cursorModel->displayOriginX(),
                                     cursorModel->y() - cursorModel->displayOriginY(), canvasModel->x(), canvasModel->y(),
                                     canvasModel->scale(), ffiModel->pi.currentDisplay);
        } catch (const std::exception& e) {
            qDebug() << "setCanvasConfig:" << e.what();
        }
    }
    // The models are cleared only after the save, because the save reads the cursor and canvas
    // values.
    imageModel->dropImage();
    cursorModel->clear();
    ffiModel->clear();
    canvasModel->clear();
    inputModel->resetModifiers();
    if (closeSession) {
        try {
            co_await ports_.core->sessionClose(sessionId);
        } catch (const std::exception& e) {
            qDebug() << "sessionClose:" << e.what();
        }
    }
    qDebug().noquote() << QStringLiteral("model ") + id + QStringLiteral(" closed");
    // id is cleared last so that the log line above still names the peer.
    id.clear();
}

void FFI::login(const QString& osUsername, const QString& osPassword, QUuid session, const QString& password, bool remember)
{
    // Runs detached; its result and failures are not reported to the caller.
    runDetached(ports_.core->sessionLogin(session, osUsername, osPassword, password, remember), "sessionLogin");
}

QCoro::Task<bool> FFI::invokeMethod()
{
    co_return co_await ports_.core->invokeMethod();
}
