#include "window_action_panel.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVariantMap>

#include "action_icon.h"
#include "desktop_multi_window.h"
#include "ffi.h"
#include "kit_vocabulary.h"
#include "shared_registry.h"
#include "state_global.h"
#include "windows_runtime.h"

namespace {

std::optional<int> ownWindowId()
{
    return windowServices().instance().windowId;
}

// Not waited for: the canvas's read that follows reaches the core after it.
QCoro::Task<> setAutoScrollStyle(std::shared_ptr<WindowCorePort> core, QUuid sessionId)
{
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
    isMainWindow_(isMainWindow), tabType_(tabType), onClose_(std::move(onClose))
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
        if (isMainWindow_)
            windowServices().mainWindow->minimize();
        else if (auto id = ownWindowId())
            windowServices().kit->minimize(*id);
    });
    minimize->setObjectName(QStringLiteral("minimizeButton"));
    b->addWidget(minimize);
    if (showMaximize) {
        maxButton_ = new ActionIcon(QStringLiteral("Maximize"), TabbarGlyph::maximize, [this] {
            [](bool main) -> QCoro::Task<> {
                const bool maximized = co_await toggleMaximize(main);
                stateGlobal().setMaximized(maximized);
            }(isMainWindow_);
        });
        maxButton_->setObjectName(QStringLiteral("maximizeButton"));
        b->addWidget(maxButton_);
        maximizedSub_ = rx::Subscription<bool>(stateGlobal().isMaximized, [this](const bool&) { refreshMaximizeButton(); });
        refreshMaximizeButton();
    }
    auto* close = new ActionIcon(
        QStringLiteral("Close"), TabbarGlyph::close, [this] { closeButtonPressed(); }, true);
    close->setObjectName(QStringLiteral("closeButton"));
    b->addWidget(close);
    row->addWidget(buttons_);

    saveDebounce_.setSingleShot(true);
    saveDebounce_.setInterval(1000);
    QObject::connect(&saveDebounce_, &QTimer::timeout, this, [this] { saveFrame(); });

    DesktopMultiWindow::addListener(this);
    startupTimer_ = windowServices().timers->start(500, false, [this] {
        startupTimer_ = 0;
        startupCheck();
    });
}

WindowActionPanel::~WindowActionPanel()
{
    if (startupTimer_)
        windowServices().timers->stop(startupTimer_);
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

QCoro::Task<bool> WindowActionPanel::toggleMaximize(bool isMainWindow)
{
    if (isMainWindow) {
        auto& w = *windowServices().mainWindow;
        if (w.isMaximized()) {
            w.unmaximize();
            co_return false;
        }
        w.maximize();
        co_return true;
    }
    const auto id = ownWindowId();
    if (!id)
        co_return false;
    auto kit = windowServices().kit;
    if (co_await kit->isMaximized(*id)) {
        co_await kit->unmaximize(*id);
        co_return false;
    }
    co_await kit->maximize(*id);
    co_return true;
}

void WindowActionPanel::startDragging(bool isMainWindow)
{
    if (isMainWindow)
        windowServices().mainWindow->startDragging();
    else if (auto id = ownWindowId())
        windowServices().kit->startDragging(*id);
}

void WindowActionPanel::closeButtonPressed()
{
    runClose();
}

QCoro::Task<> WindowActionPanel::runClose()
{
    QPointer<WindowActionPanel> self = this;
    std::optional<bool> answer;
    if (onClose_)
        answer = co_await onClose_();
    if (!self || (answer && !*answer))
        co_return;
    const bool main = isMainWindow_;
    QTimer::singleShot(0, [main] {
        if (main)
            windowServices().mainWindow->close();
        else if (auto id = ownWindowId())
            windowServices().kit->close(*id);
    });
}

void WindowActionPanel::scheduleFrameSave()
{
    saveDebounce_.start();
}

void WindowActionPanel::saveFrame()
{
    if (tabType_ == DesktopTabType::main) {
        saveWindowPosition(WindowType::Main);
        return;
    }
    const InstanceContext me = windowServices().instance();
    if (me.windowType && me.windowId)
        saveWindowPosition(*me.windowType, *me.windowId);
}

void WindowActionPanel::onWindowMaximize()
{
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
    closeRequested();
}

QCoro::Task<> WindowActionPanel::closeRequested()
{
    QPointer<WindowActionPanel> self = this;
    if (isMainWindow_) {
        // The main window is never closed by a close request; it hides.
        auto& manager = briskoWinManager();
        if (manager.activeWindows.count(0))
            co_await manager.unregisterActiveWindow(0);
        windowServices().mainWindow->hideOnClose();
        co_return;
    }
    const auto id = ownWindowId();
    if (!id)
        co_return;
    try {
        co_await windowServices().kit->hide(*id);
    } catch (...) {
    }
    QVariantMap m;
    m.insert(QStringLiteral("id"), *id);
    // Both at once: the main window learns of the hide before the page's
    // close handler has finished.
    auto told = briskoWinManager().call(WindowType::Main, kit::call::hide, m);
    if (self && onClose_) {
        auto closing = onClose_();
        co_await std::move(closing);
    }
    try {
        co_await std::move(told);
    } catch (...) {
    }
}

QCoro::Task<> WindowActionPanel::startupCheck()
{
    QPointer<WindowActionPanel> self = this;
    bool maximized = false;
    if (isMainWindow_) {
        maximized = windowServices().mainWindow->isMaximized();
    } else {
        // The window's own session scrolls automatically; its canvas takes
        // the style before the window is looked at.
        if (auto global = globalFfi()) {
            setAutoScrollStyle(windowServices().core, global->sessionId);
            co_await global->canvasModel->updateScrollStyle();
            if (!self)
                co_return;
        }
        const auto id = ownWindowId();
        if (!id)
            co_return;
        try {
            maximized = co_await windowServices().kit->isMaximized(*id);
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("isMaximized failed: ") + QString::fromUtf8(e.what());
            co_return;
        } catch (...) {
            co_return;
        }
        qDebug().noquote() << QStringLiteral("isMaximized %1").arg(maximized ? "true" : "false");
    }
    if (self && maximized != stateGlobal().isMaximized.value())
        QTimer::singleShot(0, self, [maximized] { stateGlobal().setMaximized(maximized); });
}
