#include "remote_page.h"

#include "blockable_overlay.h"
#include "blockable_overlay_state.h"
#include "chat_model.h"
#include "close_session_on_dispose.h"
#include "connecting_loading.h"
#include "cpu_texture_renderer.h"
#include "cursor_paint.h"
#include "custom_alert_dialog.h"
#include "desktop_multi_window.h"
#include "desktop_tab_controller.h"
#include "dialog_focus.h"
#include "draggable_chat_window.h"
#include "ffi.h"
#include "ffi_touch_input_sink.h"
#include "image_paint.h"
#include "instance_context.h"
#include "kb_layout_type_chooser.h"
#include "keep_awake.h"
#include "multi_window_listener.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "peer_bool_option.h"
#include "peer_state.h"
#include "qt_custom_cursors.h"
#include "quality_monitor.h"
#include "quality_monitor_model.h"
#include "raw_key_focus_scope.h"
#include "raw_pointer_mouse_region.h"
#include "raw_touch_gesture_detector_region.h"
#include "recording_clock.h"
#include "remote_core_port.h"
#include "remote_toolbar.h"
#include "remote_toolbar_model.h"
#include "render_texture.h"
#include "session_dialog_views.h"
#include "shared_registry.h"
#include "state_global.h"
#include "toolbar_state.h"
#include "translation_and_options.h"
#include "widget_canvas_view.h"
#include "windows_runtime.h"

#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// The kit's window of this instance, for the chat of the page's session.
class KitChatWindow : public ChatWindowPort {
public:
    QCoro::Task<bool> isMaximized() override
    {
        const auto kit = windowServices().kit;
        if (!kit)
            co_return false;
        try {
            auto task = kit->isMaximized(instanceContext().kitWindowId());
            co_return co_await std::move(task);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("isMaximized: ") + QString::fromUtf8(e.what());
            co_return false;
        }
    }

    QCoro::Task<> bringOnTop() override
    {
        try {
            auto task = windowOnTop(instanceContext().kitWindowId());
            co_await std::move(task);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("windowOnTop: ") + QString::fromUtf8(e.what());
        }
    }
};

// An empty layer that takes the pointer so that nothing under it gets it:
// what the blocking overlays hold while the session connects.
class BlockingLayer : public QWidget {
public:
    explicit BlockingLayer(QWidget* parent = nullptr) :
        QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
};

// The peer's cursor over the picture, drawn by the UI while the active
// display does not embed it, once the peer moved it with the remote
// cursor shown.
class CursorLayer : public QWidget {
public:
    CursorLayer(QWidget* parent, std::weak_ptr<FFI> ffi, std::shared_ptr<rx::RxBool> zoom) :
        QWidget(parent), ffi_(std::move(ffi)), zoom_(std::move(zoom))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        auto ffi = ffi_.lock();
        if (!ffi)
            return;
        QPainter p(this);
        CursorPaint::paint(p, *ffi, zoom_ && zoom_->value());
    }

private:
    std::weak_ptr<FFI> ffi_;
    std::shared_ptr<rx::RxBool> zoom_;
};

std::shared_ptr<CloseSessionOnDispose> closeSessionMap()
{
    return rx::SharedRegistry::instance().putIfAbsent<CloseSessionOnDispose>(QString(), [] { return new CloseSessionOnDispose; });
}

// The page's disposal after its view is gone: everything it needs is held
// here, so later turns of the loop never touch the deleted page.
struct Disposal {
    QString id;
    std::shared_ptr<FFI> ffi;
    std::shared_ptr<RenderTexture> texture;
    std::shared_ptr<OverlaySessionDialogs> dialogs;
    std::shared_ptr<RemoteCorePort> core;
    std::shared_ptr<KeepAwake> keepAwake;
    bool wakeLockHeld = false;
    RemotePageStates::Token owner;
};

QCoro::Task<> dispose(Disposal d)
{
    const bool closeSession = closeSessionMap()->take(d.id);
    qDebug().noquote() << QStringLiteral("REMOTE PAGE dispose session ") + d.ffi->sessionId.toString(QUuid::WithoutBraces)
            + QLatin1Char(' ') + d.id;
    try {
        auto destroy = d.texture->destroy(closeSession);
        co_await std::move(destroy);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("texture destroy: ") + QString::fromUtf8(e.what());
    }
    try {
        if (d.core)
            d.core->sessionEnterOrLeave(d.ffi->sessionId, false);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("sessionEnterOrLeave: ") + QString::fromUtf8(e.what());
    }
    if (d.dialogs)
        d.dialogs->manager().hideMobileActionsOverlay();
    d.ffi->recordingModel->onClose();
    auto close = d.ffi->close(closeSession);
    co_await std::move(close);
    if (d.dialogs)
        d.dialogs->dismissAll();
    if (d.wakeLockHeld && d.keepAwake)
        d.keepAwake->release(d.keepAwake.get());
    RemotePageStates::removeFfi(d.id, d.ffi);
    RemotePageStates::removeSharedStates(d.id, d.owner);
    // The end of the view's life, for whoever follows a hand-over: the
    // session may live on in another window.
    qDebug().noquote() << QStringLiteral("REMOTE PAGE disposed session ") + d.ffi->sessionId.toString(QUuid::WithoutBraces)
            + QLatin1Char(' ') + d.id + (closeSession ? QString() : QStringLiteral(", core session kept open"));
}

} // namespace

class RemotePage::WindowEvents : public MultiWindowListener {
public:
    explicit WindowEvents(RemotePage& page) :
        page_(page) { }
    void onWindowFocus() override { page_.onWindowFocus(); }
    void onWindowBlur() override { page_.onWindowBlur(); }
    void onWindowRestore() override { page_.onWindowRestore(); }
    void onWindowMaximize() override { page_.onWindowMaximize(); }
    void onWindowMinimize() override { page_.onWindowMinimize(); }

private:
    RemotePage& page_;
};

// The toolbar's session: this page's FFI and peer, and the page's own
// dialogs and chat window. Does nothing once the session or page is gone.
class RemotePage::ToolbarSessionBinding : public ToolbarSessionPort {
public:
    ToolbarSessionBinding(RemotePage* page, std::weak_ptr<FFI> ffi, QUuid sessionId, QString peerId) :
        page_(page), ffi_(std::move(ffi)), sessionId_(sessionId), peerId_(std::move(peerId)) { }

    QUuid sessionId() const override { return sessionId_; }
    bool recording() const override
    {
        auto f = ffi_.lock();
        return f && f->recordingModel->recording();
    }
    void toggleRecording() override
    {
        if (auto f = ffi_.lock())
            f->recordingModel->toggle();
    }
    std::optional<QString> codecFormat() const override
    {
        auto f = ffi_.lock();
        return f ? f->qualityMonitorModel->data().codecFormat : std::nullopt;
    }
    QMap<QString, bool> permissions() const override
    {
        auto f = ffi_.lock();
        return f ? f->ffiModel->permissions : QMap<QString, bool>();
    }
    int displayCount() const override
    {
        auto f = ffi_.lock();
        return f ? int(f->ffiModel->pi.displays.size()) : 0;
    }
    bool privacyMode() const override
    {
        auto s = PrivacyModeState::find(peerId_);
        return s && s->value();
    }
    int currentDisplay() const override
    {
        auto s = CurrentDisplayState::find(peerId_);
        return s ? s->value() : 0;
    }
    void refreshMousePos() override
    {
        if (auto f = ffi_.lock())
            f->inputModel->refreshMousePos();
    }
    void openFileTransfer() override
    {
        if (page_)
            ::connect(page_, peerId_, true);
    }
    void toggleChat(std::optional<QPoint> at) override
    {
        auto f = ffi_.lock();
        if (!f || !page_)
            return;
        f->chatModel->changeCurrentKey(MessageKey {peerId_, clientModeID});
        // The chat window lies in the page, which starts below the tab bar.
        std::optional<QPoint> inPage;
        if (at)
            inPage = page_->mapFrom(page_->window(), *at);
        f->chatModel->toggleChatOverlay(inPage);
    }
    void afterQualityToggle() override
    {
        if (auto f = ffi_.lock())
            f->qualityMonitorModel->checkShowQualityMonitor(f->sessionId);
    }
    void updateViewStyle() override
    {
        if (auto f = ffi_.lock())
            f->canvasModel->updateViewStyle();
    }
    void clientClose() override
    {
        if (page_)
            page_->dialogs_->clientClose(sessionId_);
    }
    void recordFinished(const QString& folder) override
    {
        if (page_)
            sessionDialogViews::showRecordFinishedDialog(folder, page_->recordDialogs());
    }

private:
    QPointer<RemotePage> page_;
    std::weak_ptr<FFI> ffi_;
    QUuid sessionId_;
    QString peerId_;
};

RemotePage::RemotePage(RemoteTabArgs args, Deps deps, QWidget* parent) :
    QWidget(parent),
    args_(std::move(args)),
    deps_(std::move(deps))
{
    setObjectName(QStringLiteral("RemotePage"));
    initState();
}

void RemotePage::paintEvent(QPaintEvent*)
{
    // The page paints its black itself: with a style sheet of its own, Qt
    // would polish it and every widget of the page again each time the page
    // moves to a new parent (into the tab's stack, into the window).
    QPainter(this).fillRect(rect(), Qt::black);
}

void RemotePage::initState()
{
    takeSharedStates();
    maximizeSoon();
    createSession();
    buildPicture();
    buildLayers();
    buildToolbar();
    startSession();
}

void RemotePage::takeSharedStates()
{
    const QString& id = args_.id;
    // The peer's shared states, owned by this page until it goes.
    owner_ = RemotePageStates::initSharedStates(id);
    zoomCursor_ = PeerBoolOption::find(id);
    showRemoteCursor_ = ShowRemoteCursorState::find(id);
    keyboardEnabled_ = KeyboardEnabledState::find(id);
    remoteCursorMoved_ = RemoteCursorMovedState::find(id);
}

void RemotePage::maximizeSoon()
{
    // The window is maximised two seconds after each page opens; not once
    // the page is gone.
    QTimer::singleShot(2000, this, [] {
        const int wid = instanceContext().kitWindowId();
        if (const auto kit = windowServices().kit) {
            [](std::shared_ptr<WindowKitPort> kit, int wid) -> QCoro::Task<> {
                try {
                    auto task = kit->maximize(wid);
                    co_await std::move(task);
                } catch (const std::exception& e) {
                    qDebug().noquote() << QStringLiteral("maximize: ") + QString::fromUtf8(e.what());
                }
            }(kit, wid);
        }
    });
}

void RemotePage::createSession()
{
    const QString& id = args_.id;
    cursors_ = std::make_shared<QtCustomCursors>([this] { return devicePixelRatioF(); });
    SessionPorts ports = sessionPortsShownIn(deps_.tabController);
    ports.cursors = cursors_;
    ports.chatWindow = std::make_shared<KitChatWindow>();
    // Dialogs that close the connection close this peer's tab, not the selected one.
    dialogs_ = std::make_shared<OverlaySessionDialogs>(args_.id, ports.dialogs);
    ports.sessionDialogs = dialogs_;
    ffi_ = FFI::create(std::move(ports), false, args_.sessionId.value_or(QUuid::createUuid()));
    rx::SharedRegistry::instance().put(ffi_, id);
    keepAwake_ = ffi_->ports().keepAwake;
    // The session's dialogs and its chat window lie over every layer of
    // the page; the state's middle layer holds the picture while the chat
    // window is active.
    blockable_ = std::make_shared<BlockableOverlayState>(false);
}

void RemotePage::buildPicture()
{
    // The views: the picture, the peer's cursor, the blocking layers and
    // the toolbar; the session's dialogs lie over all of them.
    renderer_ = std::make_shared<CpuTextureRenderer>();
    texture_ = std::make_shared<RenderTexture>(ffi_->ports().core, renderer_);
    ImagePaint::Options options;
    options.zoomCursor = zoomCursor_;
    options.keyboardEnabled = keyboardEnabled_;
    options.remoteCursorMoved = remoteCursorMoved_;
    options.textures = renderer_.get();
    options.textureId = std::shared_ptr<rx::RxInt>(texture_, &texture_->textureId);
    options.cursors = cursors_.get();
    options.clock = windowServices().timers;
    image_ = new ImagePaint(ffi_, options, this);
    image_->setObjectName(QStringLiteral("rawkeyFocusNode"));
    // The area around the picture is black.
    QPalette black = image_->palette();
    black.setColor(QPalette::Window, Qt::black);
    image_->setPalette(black);
    image_->setFocusPolicy(Qt::StrongFocus);
    // The pointer region takes the picture's mouse events for the peer; the
    // page's own filter, installed after it, still sees them first.
    InputModel* input = ffi_->inputModel.get();
    // Entering and leaving the picture: the system keys, the toolbar's
    // auto-hide, and a pointer that leaves over an edge moves the peer's
    // pointer to that edge.
    RawPointerMouseRegion::Options pointer;
    pointer.onEnter = [this](QPointF) { enterView(); };
    pointer.onExit = [this](QPointF at) { leaveView(at); };
    pointer.wheelToPeer = [image = image_](QPointF at) { return image->onPicture(at); };
    new RawPointerMouseRegion(image_, input, pointer);
    // Keys reach the peer while the picture has focus; entering and leaving
    // it is told to the peer. The session may outlive this page only through
    // its close, so the callback holds it weakly.
    keys_ = new RawKeyFocusScope(image_, input, [weak = std::weak_ptr<FFI>(ffi_)](bool in) {
        if (const auto ffi = weak.lock())
            ffi->inputModel->enterOrLeave(in);
    });
    // The picture takes the keys whenever its page is the shown one and its
    // tab the selected one, unless the window is blurred or a dialog is up:
    // the session's, or one of the window over the page (the question
    // before closing tabs).
    keys_->setAutofocus(this, [this] {
        if (!tabSelected() || windowBlurred_ || !dialogs_->manager().tags().isEmpty())
            return false;
        for (CustomAlertDialog* d : window()->findChildren<CustomAlertDialog*>())
            if (d->isVisible())
                return false;
        return true;
    });
    image_->installEventFilter(this);
    if (deps_.tabController)
        tabListener_ = deps_.tabController->state.listen([this](const DesktopTabState&) { onTabSelection(); });
    // Touches go through the gesture region around the picture; their raw
    // downs still tell the input model that no mouse drives the pointer.
    touchRegion_ = new RawTouchGestureDetectorRegion(std::make_shared<FfiTouchInputSink>(ffi_), windowServices().timers, image_, this);
    touchRegion_->setObjectName(QStringLiteral("touchGestureRegion"));
    touchRegion_->onRawTouch = [input, region = touchRegion_](const GesturePointerEvent& e) {
        if (e.phase == PointerPhase::down && e.kind == PointerDeviceKind::touch)
            input->onPointDownImage(PointerInput {PointerInput::Kind::touch, primaryButton,
                                                  QPointF(region->mapTo(region->window(), QPoint(0, 0))) + QPointF(e.localPosition.x, e.localPosition.y)});
    };
    ffi_->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(
        image_, [] { return stateGlobal().tabBarHeight(); }, [] { return stateGlobal().windowBorderWidth(); }));
}

void RemotePage::buildLayers()
{
    cursorLayer_ = new CursorLayer(this, ffi_, zoomCursor_);
    cursorLayer_->setObjectName(QStringLiteral("remoteCursorLayer"));
    connect(ffi_->cursorModel.get(), &CursorModel::changed, cursorLayer_, [this] { cursorLayer_->update(); });
    connect(ffi_->canvasModel.get(), &CanvasModel::changed, this, [this] {
        updateLayers();
        cursorLayer_->update();
    });
    // A display switch may change whether the peer embeds its cursor.
    connect(ffi_->ffiModel.get(), &FfiModel::changed, this, [this] { updateLayers(); });
    quality_ = new QualityMonitor(ffi_->qualityMonitorModel.get(), this);
    // After the panel's own rebuild: it changes its size and visibility.
    connect(ffi_->qualityMonitorModel.get(), &QualityMonitorModel::changed, this, [this] { placeLayers(); updateLayers(); });
    blockUnder_ = new BlockableOverlay(new BlockingLayer, blockable_, this);
    blockUnder_->setObjectName(QStringLiteral("blockUnderToolbar"));
    blockOver_ = new BlockableOverlay(new BlockingLayer, blockable_, this);
    blockOver_->setObjectName(QStringLiteral("blockOverToolbar"));
    // Both overlays hide once the picture is there, so what others insert
    // (dialogs, the chat window) goes onto the page above all its layers.
    blockable_->attach(this);
    middleSub_ = rx::Subscription<bool>(blockable_->middleBlocked, [this](bool) { updateLayers(); });
}

void RemotePage::buildToolbar()
{
    const QString& id = args_.id;
    toolbarModel_ = std::make_shared<RemoteToolbarModel>(deps_.toolbarState, windowServices().timers);
    recordingClock_ = std::make_shared<RecordingClock>(windowServices().timers);
    toolbar_ = new RemoteToolbar(std::make_shared<ToolbarSessionBinding>(this, ffi_, ffi_->sessionId, id), deps_.toolbarState,
                                 toolbarModel_, recordingClock_, deps_.core, this);
    connect(toolbar_, &RemoteToolbar::geometryWanted, this, [this] { placeLayers(); });
    connect(ffi_->ffiModel.get(), &FfiModel::changed, toolbar_, [this] { toolbar_->refresh(); });
    connect(ffi_->recordingModel.get(), &RecordingModel::changed, toolbar_, [this] { toolbar_->refresh(); });
    connect(ffi_->qualityMonitorModel.get(), &QualityMonitorModel::changed, toolbar_, [this] { toolbar_->refresh(); });
    // The monitor menus follow the shown display and privacy mode.
    displaySub_ = rx::Subscription<int>(*CurrentDisplayState::find(id), [this](int) { toolbar_->refresh(); });
    privacySub_ = rx::Subscription<bool>(*PrivacyModeState::find(id), [this](bool) { toolbar_->refresh(); });
}

void RemotePage::startSession()
{
    const QString& id = args_.id;
    std::weak_ptr<FFI> weak = ffi_;
    // Steps of the page's start, in order.
    auto kb = deps_.kbLayout;
    QPointer<RemotePage> self(this);
    ffi_->imageModel->firstImageCallbacks.push_back([weak, kb, self](const QString&) {
        auto f = weak.lock();
        if (!f || !self)
            return;
        showKBLayoutTypeChooserIfNeeded(f->ffiModel->pi.platform, self->dialogs_->manager(), kb);
    });
    FFI::StartArgs start;
    start.password = args_.password;
    start.switchUuid = args_.switchUuid;
    start.forceRelay = args_.forceRelay;
    start.tabWindowId = args_.tabWindowId;
    ffi_->start(id, start);
    // "Connecting..." from the first frame on, for as long as the session
    // connects; cancelling closes this peer's tab.
    connecting_ = std::make_unique<ConnectingLoading>(ffi_, dialogs_, [peer = args_.id] { closeConnection(peer); });
    QTimer::singleShot(0, this, [this] { connecting_->follow(); });
    setWakeLock(true);
    texture_->create(ffi_->sessionId);
    ffi_->ffiModel->updateEventListener(ffi_->sessionId, id);
    if (deps_.core) {
        [](std::shared_ptr<RemoteCorePort> core) -> QCoro::Task<> {
            try {
                auto task = core->pluginSyncUi(QStringLiteral("remote"));
                co_await std::move(task);
            } catch (const std::exception& e) {
                qDebug().noquote() << QStringLiteral("pluginSyncUi: ") + QString::fromUtf8(e.what());
            }
        }(deps_.core);
    }
    // A session whose quality panel was left on shows it from the start.
    ffi_->qualityMonitorModel->checkShowQualityMonitor(ffi_->sessionId);
    if (deps_.core) {
        try {
            showRemoteCursor_->set(deps_.core->sessionGetToggleOptionSync(ffi_->sessionId, QStringLiteral("show-remote-cursor")));
            zoomCursor_->set(deps_.core->sessionGetToggleOptionSync(ffi_->sessionId, QStringLiteral("zoom-cursor")));
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("sessionGetToggleOptionSync: ") + QString::fromUtf8(e.what());
        }
    }
    windowEvents_ = std::make_unique<WindowEvents>(*this);
    DesktopMultiWindow::addListener(windowEvents_.get());
    blockable_->applyFfi(ffi_);

    phaseSub_ = ffi_->ffiModel->onPhase([this](SessionPhase phase) {
        // Past connecting the session exists in the core, with its peer's
        // view style.
        if (phase == SessionPhase::WaitingForImage || phase == SessionPhase::Showing)
            toolbar_->readViewStyle();
        onConnectionPhase();
    });
    cursorSub_ = rx::Subscription<bool>(*showRemoteCursor_, [this](bool) { updateLayers(); });
    movedSub_ = rx::Subscription<bool>(*remoteCursorMoved_, [this](bool) { updateLayers(); });
    onConnectionPhase();

    if (deps_.tabController && deps_.tabController->onSelected)
        deps_.tabController->onSelected(id);
}

RemotePage::~RemotePage()
{
    if (deps_.tabController)
        deps_.tabController->state.unlisten(tabListener_);
    DesktopMultiWindow::removeListener(windowEvents_.get());
    connecting_.reset();
    phaseSub_.reset();
    cursorSub_.reset();
    movedSub_.reset();
    displaySub_.reset();
    privacySub_.reset();
    middleSub_.reset();
    // The chat window lies in this page and follows the chat model, which
    // the disposal closes at once: it goes before.
    QPointer<QWidget> chat = blockable_->chatWindow();
    ffi_->chatModel->hideChatWindowOverlay();
    delete chat.data();
    // The hold is this page's own, so it goes with the page, before a later
    // page could take the same address.
    setWakeLock(false);
    Disposal d {args_.id, ffi_, texture_, dialogs_, deps_.core, keepAwake_, false, owner_};
    dispose(std::move(d));
}

bool RemotePage::blockedUnderToolbar() const
{
    return ffi_->ffiModel->shownPhase() == SessionPhase::WaitingForImage;
}

bool RemotePage::blockedOverToolbar() const
{
    return ffi_->ffiModel->shownPhase() == SessionPhase::Connecting;
}

void RemotePage::onConnectionPhase()
{
    updateLayers();
    // Not while the picture is blocked for its first frame; a bar the user
    // hid stays hidden until the phase changes again.
    if (!blockedUnderToolbar())
        ffi_->ffiModel->tryShowAndroidActionsOverlay();
}

void RemotePage::updateLayers()
{
    if (!toolbar_)
        return;
    // The overlay under the toolbar also carries the middle layer that
    // holds the picture while the chat window is active.
    const bool under = blockedUnderToolbar();
    blockUnder_->underlying()->setVisible(under);
    blockUnder_->setVisible(under || blockable_->middleBlocked());
    blockOver_->setVisible(blockedOverToolbar());
    // The UI draws the peer's cursor only while the display does not embed
    // it, the cursor is to be shown and the peer moved it.
    const bool drawCursor = !ffi_->canvasModel->cursorEmbedded() && showRemoteCursor_->value() && remoteCursorMoved_->value();
    cursorLayer_->setVisible(drawCursor);
    // Bottom to top; the toolbar is one widget whose layer changes.
    touchRegion_->lower();
    cursorLayer_->raise();
    quality_->raise();
    blockUnder_->raise();
    toolbar_->raise();
    blockOver_->raise();
    // The session's dialogs and the chat window stay on top of everything,
    // in the order they came. Raising reorders the children, so walk a copy.
    const QObjectList kids = children();
    for (QObject* o : kids) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != touchRegion_ && w != cursorLayer_ && w != quality_ && w != blockUnder_ && w != toolbar_ && w != blockOver_)
            w->raise();
    }
}

void RemotePage::placeLayers()
{
    if (!toolbar_)
        return;
    const QRect all = rect();
    touchRegion_->setGeometry(all);
    cursorLayer_->setGeometry(all);
    blockUnder_->setGeometry(all);
    blockOver_->setGeometry(all);
    toolbar_->adjustSize();
    toolbar_->move(qMax(0, width() - toolbar_->width()), 0);
    // The quality panel: 90 from the top, 10 from the right.
    quality_->adjustSize();
    quality_->move(qMax(0, width() - 10 - quality_->width()), 90);
}

OverlayDialogManager& RemotePage::recordDialogs() const
{
    // The window's process-wide session shows it when it has dialogs of its
    // own; else this session's.
    if (const auto global = globalFfi())
        if (auto* d = dynamic_cast<OverlaySessionDialogs*>(global->dialogManager()))
            return d->manager();
    return dialogs_->manager();
}

void RemotePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLayers();
    // The picture follows every new size of the view, once it is laid out.
    QTimer::singleShot(0, this, [this] {
        if (ffi_)
            ffi_->canvasModel->updateViewStyle();
    });
}

bool RemotePage::tabSelected() const
{
    if (!deps_.tabController)
        return true;
    const std::optional<QString> selected = deps_.tabController->selectedKey();
    return selected && *selected == args_.id;
}

void RemotePage::onTabSelection()
{
    if (tabSelected()) {
        // Back before the page view moved away: nothing else gives the
        // focus back to a picture that stayed shown.
        keys_->queueAutofocus();
        return;
    }
    // Keys typed before the page view follows the new selection go to no
    // peer rather than to this one; the chosen tab's picture takes them
    // once it is shown. Also while the window is not active: it would give
    // the focus back here when activated.
    image_->clearFocus();
}

namespace {

// What the picture of a page whose tab is no longer selected does not pass
// on to its peer. A button's release still goes, so that no button the
// peer saw go down stays held there; a held key was let go of when the
// picture lost the focus and the peer was told it was left.
bool inputForThePeer(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

} // namespace

bool RemotePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == image_ && inputForThePeer(event->type()) && !tabSelected()) {
        event->accept();
        return true;
    }
    if (watched == image_) {
        switch (event->type()) {
        case QEvent::FocusIn:
            onFocusChange(true);
            break;
        case QEvent::FocusOut:
            onFocusChange(false);
            break;
        case QEvent::MouseButtonPress:
            if (windowBlurred_) {
                qDebug().noquote() << "Unexpected status: onPointerDown is triggered while the remote window is in blur status";
                windowBlurred_ = false;
            }
            if (!image_->hasFocus())
                image_->setFocus(Qt::MouseFocusReason);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RemotePage::onFocusChange(bool hasFocus)
{
    qDebug().noquote() << QStringLiteral("onFocusChange(window active:%1) %2").arg(!windowBlurred_).arg(hasFocus);
    if (windowBlurred_) {
        QTimer::singleShot(0, this, [this] { image_->clearFocus(); });
    }
}

void RemotePage::enterView()
{
    if (deps_.core) {
        [](std::shared_ptr<RemoteCorePort> core) -> QCoro::Task<> {
            try {
                auto task = core->hostStopSystemKeyPropagate(false);
                co_await std::move(task);
            } catch (const std::exception&) {
            }
        }(deps_.core);
    }
    toolbarModel_->onHover(true);
}

void RemotePage::leaveView(QPointF at)
{
    // A dialog that comes up over the picture takes the pointer from it
    // (the toolkit tells the picture it was left) while the pointer stays
    // where it rests: no edge to move the peer's pointer to.
    if (ffi_->ffiModel->keyboard())
        ffi_->inputModel->tryMoveEdgeOnExit(at, dialogFocus::dialogOver(image_, QCursor::pos()));
    if (deps_.core) {
        [](std::shared_ptr<RemoteCorePort> core) -> QCoro::Task<> {
            try {
                auto task = core->hostStopSystemKeyPropagate(true);
                co_await std::move(task);
            } catch (const std::exception&) {
            }
        }(deps_.core);
    }
    toolbarModel_->onHover(false);
}

void RemotePage::setWakeLock(bool on)
{
    if (on == wakeLockHeld_)
        return;
    wakeLockHeld_ = on;
    if (!keepAwake_)
        return;
    if (on)
        keepAwake_->acquire(this);
    else
        keepAwake_->release(this);
}

void RemotePage::onWindowFocus()
{
    windowBlurred_ = false;
}

void RemotePage::onWindowBlur()
{
    windowBlurred_ = true;
    image_->clearFocus();
}

void RemotePage::onWindowRestore()
{
    windowBlurred_ = false;
    setWakeLock(true);
}

void RemotePage::onWindowMaximize()
{
    setWakeLock(true);
}

void RemotePage::onWindowMinimize()
{
    setWakeLock(false);
}
