/*
 * Provides a window's caption buttons: minimize, an optional maximize/restore, and close. They act
 * on the main window through MainWindowPort, or on a sub-window through the kit with its own
 * window id. As a multi-window listener the panel keeps stateGlobal's maximize and minimize flags
 * in step and saves the frame 1 s after the last move or resize. Closing goes through runClose,
 * which asks onClose_ first and closes on the next event-loop turn. A close request for the main
 * window hides it instead. 500 ms after construction, a check aligns the maximized flag with the
 * real window.
 */
#include "window_action_panel.h"

#include <QDebug>
#include <QHBoxLayout>

#include "action_icon.h"
#include "desktop_multi_window.h"
#include "ffi.h"
#include "shared_registry.h"
#include "state_global.h"
#include "windows_runtime.h"

namespace {

// Not waited for: the canvas's read that follows reaches the core after it.
QCoro::Task<> setAutoScrollStyle(std::shared_ptr<WindowCorePort> core, QUuid sessionId)
{
    // A failure is only logged; the scroll style then stays as it was.
    try {
        co_await core->sessionSetScrollStyle(sessionId);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("sessionSetScrollStyle failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

WindowActionPanel::WindowActionPanel(bool isMainWindow, DesktopTabType tabType, bool showMaximize, QWidget* tail,
                                     CloseHandler onClose, QWidget* parent) :
    QWidget(parent),
    services_(windowServices()), isMainWindow_(isMainWindow), tabType_(tabType), onClose_(std::move(onClose))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (tail)
        row->addWidget(tail);
    buttons_ = new QWidget;
    auto* b = new QHBoxLayout(buttons_);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(0);
    auto* minimize = new ActionIcon(QStringLiteral("Minimize"), TabbarGlyph::minimize, [this] {
        // The main window is minimized directly; a sub-window only when its id and the kit are
        // known.
        if (isMainWindow_) {
            if (services_.mainWindow)
                services_.mainWindow->minimize();
        } else if (auto id = ownWindowId(); id && services_.kit) {
            services_.kit->minimize(*id);
        }
    });
    minimize->setObjectName(QStringLiteral("minimizeButton"));
    b->addWidget(minimize);
    if (showMaximize) {
        maxButton_ = new ActionIcon(QStringLiteral("Maximize"), TabbarGlyph::maximize, [this] {
            // The coroutine lambda has no captures and gets copies of the flag and services, so
            // the toggle finishes even if the panel is destroyed. Its result is then recorded in
            // stateGlobal.
            [](bool main, WindowServices services) -> QCoro::Task<> {
                const bool maximized = co_await toggleMaximize(main, std::move(services));
                stateGlobal().setMaximized(maximized);
            }(isMainWindow_, services_);
        });
        maxButton_->setObjectName(QStringLiteral("maximizeButton"));
        b->addWidget(maxButton_);
        // The glyph follows isMaximized whatever changed it: this button, window events, or the
        // startup check.
        maximizedSub_ = rx::Subscription<bool>(stateGlobal().isMaximized, [this](const bool&) { refreshMaximizeButton(); });
        refreshMaximizeButton();
    }
    auto* close = new ActionIcon(
        QStringLiteral("Close"), TabbarGlyph::close, [this] { closeButtonPressed(); }, true);
    close->setObjectName(QStringLiteral("closeButton"));
    b->addWidget(close);
    row->addWidget(buttons_);

    // Each scheduleFrameSave restarts the timer: resizes at 0, 0.4 and 0.9 s lead to one save at
    // 1.9 s.
    saveDebounce_.setSingleShot(true);
    saveDebounce_.setInterval(1000);
    QObject::connect(&saveDebounce_, &QTimer::timeout, this, [this] { saveFrame(); });

    DesktopMultiWindow::addListener(this);
    // On the panel's own timers: the ones it stops it on when it ends.
    startupTimer_ = services_.timers->start(500, false, [this] {
        // Cleared on firing, so the destructor does not stop a timer that has already run.
        startupTimer_ = 0;
        startupCheck();
    });
}

WindowActionPanel::~WindowActionPanel()
{
    // A startup check that is still pending must not run on a destroyed panel.
    if (startupTimer_)
        services_.timers->stop(startupTimer_);
    DesktopMultiWindow::removeListener(this);
}

void WindowActionPanel::refreshMaximizeButton()
{
    if (!maxButton_)
        return;
    const bool m = stateGlobal().isMaximized.value();
    maxButton_->setGlyph(m ? TabbarGlyph::restore : TabbarGlyph::maximize);
    maxButton_->setMessage(m ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

std::optional<int> WindowActionPanel::ownWindowId() const
{
    return services_.instance().windowId;
}

QCoro::Task<bool> WindowActionPanel::toggleMaximize(bool isMainWindow)
{
    return toggleMaximize(isMainWindow, windowServices());
}

// The services are the coroutine's own copy: the ports stay for its awaits.
QCoro::Task<bool> WindowActionPanel::toggleMaximize(bool isMainWindow, WindowServices services)
{
    // Answers the new maximized state; it is false when there is no window to act on.
    if (isMainWindow) {
        const auto w = services.mainWindow;
        if (!w)
            co_return false;
        if (w->isMaximized()) {
            w->unmaximize();
            co_return false;
        }
        w->maximize();
        co_return true;
    }
    const auto id = services.instance().windowId;
    const auto kit = services.kit;
    if (!id || !kit)
        co_return false;
    // Kit failures are not caught here; they reach whoever awaits the toggle.
    if (co_await kit->isMaximized(*id)) {
        co_await kit->unmaximize(*id);
        co_return false;
    }
    co_await kit->maximize(*id);
    co_return true;
}

void WindowActionPanel::startDragging(bool isMainWindow)
{
    startDragging(isMainWindow, windowServices());
}

void WindowActionPanel::startDragging(bool isMainWindow, const WindowServices& services)
{
    if (isMainWindow) {
        if (services.mainWindow)
            services.mainWindow->startDragging();
    } else if (auto id = services.instance().windowId; id && services.kit) {
        services.kit->startDragging(*id);
    }
}

void WindowActionPanel::closeButtonPressed()
{
    runClose();
}

QCoro::Task<> WindowActionPanel::runClose()
{
    // A second press while the question is open is ignored.
    if (closeAsked_)
        co_return;
    QPointer<WindowActionPanel> self = this;
    closeAsked_ = true;
    std::optional<bool> answer;
    if (onClose_)
        answer = co_await onClose_();
    // The panel was destroyed during the question; no member may be touched.
    if (!self)
        co_return;
    // Reset so that a declined close can be asked again.
    closeAsked_ = false;
    // Only an explicit false cancels; no handler, or no answer, proceeds to close.
    if (answer && !*answer)
        co_return;
    // The next turn may come after the panel went: it takes the ports along.
    const bool main = isMainWindow_;
    QTimer::singleShot(0, [main, window = services_.mainWindow, kit = services_.kit, id = ownWindowId()] {
        if (main) {
            if (window)
                window->close();
        } else if (id && kit) {
            kit->close(*id);
        }
    });
}

void WindowActionPanel::scheduleFrameSave()
{
    saveDebounce_.start();
}

void WindowActionPanel::saveFrame()
{
    // The main tab type saves under WindowType::Main; other windows need both their type and id.
    if (tabType_ == DesktopTabType::main) {
        saveWindowPosition(WindowType::Main);
        return;
    }
    const InstanceContext me = services_.instance();
    if (me.windowType && me.windowId)
        saveWindowPosition(*me.windowType, *me.windowId);
}

void WindowActionPanel::onWindowMaximize()
{
    // Maximize and unmaximize clear the minimized flag and save the frame; setMaximized still
    // ignores them while in full screen.
    stateGlobal().isMinimized = false;
    stateGlobal().setMaximized(true);
    scheduleFrameSave();
}

void WindowActionPanel::onWindowUnmaximize()
{
    stateGlobal().isMinimized = false;
    stateGlobal().setMaximized(false);
    scheduleFrameSave();
}

void WindowActionPanel::onWindowMinimize()
{
    stateGlobal().isMinimized = true;
    // Minimizing also clears maximized but saves no frame.
    stateGlobal().setMaximized(false);
}

void WindowActionPanel::onWindowMoved()
{
    scheduleFrameSave();
}

void WindowActionPanel::onWindowResized()
{
    scheduleFrameSave();
}

void WindowActionPanel::onWindowClose()
{
    // Not awaited: the listener returns at once and the close continues as a coroutine.
    closeRequested();
}

QCoro::Task<> WindowActionPanel::closeRequested()
{
    if (!isMainWindow_) {
        // A sub-window's close request goes the way of its close button:
        // its page may ask first (several tabs), and the window closes only
        // once that was answered, in sight, so that the question is seen.
        co_await runClose();
        co_return;
    }
    // The main window is never closed by a close request; it hides.
    const auto window = services_.mainWindow;
    auto& manager = briskoWinManager();
    // Window 0 leaves the manager's active windows before hiding, if it is registered there.
    if (manager.activeWindows.count(0))
        co_await manager.unregisterActiveWindow(0);
    if (window)
        window->hideOnClose();
}

QCoro::Task<> WindowActionPanel::startupCheck()
{
    // Guards every use of the panel after an await.
    QPointer<WindowActionPanel> self = this;
    bool maximized = false;
    if (isMainWindow_) {
        if (!services_.mainWindow)
            co_return;
        maximized = services_.mainWindow->isMaximized();
    } else {
        // The window's own session scrolls automatically; its canvas takes
        // the style before the window is looked at.
        if (auto global = globalFfi()) {
            // The style is sent without waiting, then the canvas reads it again; the panel may
            // have gone by then.
            if (services_.core)
                setAutoScrollStyle(services_.core, global->sessionId);
            co_await global->canvasModel->updateScrollStyle();
            if (!self)
                co_return;
        }
        const auto id = ownWindowId();
        const auto kit = services_.kit;
        if (!id || !kit)
            co_return;
        // If the kit cannot answer, the state is left as it is.
        try {
            maximized = co_await kit->isMaximized(*id);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("isMaximized failed: ") + QString::fromUtf8(e.what());
            co_return;
        } catch (...) {
            co_return;
        }
        qDebug().noquote() << QStringLiteral("isMaximized %1").arg(maximized ? "true" : "false");
    }
    // Applied on the next turn, only while the panel exists and only when the flag differs.
    if (self && maximized != stateGlobal().isMaximized.value())
        QTimer::singleShot(0, self, [maximized] { stateGlobal().setMaximized(maximized); });
}
