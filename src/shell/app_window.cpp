#include "app_window.h"

#include "toast.h"
#include "window_manager.h"

#include <QCloseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

AppWindow::AppWindow(const QString& title, QWidget* home, ThemeMode mode, bool mainInstance,
                     const std::optional<WindowOptions>& flagsFrom, Handlers handlers) :
    mainInstance_(mainInstance),
    handlers_(std::move(handlers))
{
    setObjectName(QStringLiteral("AppWindow"));
    setWindowTitle(title);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(1, 1, 1, 1);
    // The flags and the theme's style sheet before the view: set afterwards,
    // each would walk the whole view again.
    if (flagsFrom)
        applyWindowFlags(this, *flagsFrom);
    setThemeMode(mode);
    setHome(home);
    setInstanceRootView(this);
}

AppWindow::~AppWindow() = default;

void AppWindow::setHome(QWidget* home)
{
    if (home_) {
        stack_->removeWidget(home_);
        home_->deleteLater();
    }
    home_ = home ? home : new QWidget; // a missing view becomes an empty one
    stack_->addWidget(home_);
    stack_->setCurrentWidget(home_);
}

void AppWindow::setThemeMode(ThemeMode mode)
{
    mode_ = mode;
    const AppTheme& theme = MyTheme::themeFor(mode);
    setPalette(theme.palette);
    setAutoFillBackground(true);
    setStyleSheet(theme.styleSheet);
    update();
}

void AppWindow::followAppliedTheme()
{
    themeSub_ = rx::Subscription<std::optional<ThemeMode>>(MyTheme::appliedModeState(),
                                                           [this](const std::optional<ThemeMode>& m) {
                                                               if (m)
                                                                   setThemeMode(*m);
                                                           });
}

void AppWindow::closeEvent(QCloseEvent* event)
{
    WindowManager& wm = windowManager();
    if (wm.window() == this && wm.isPreventClose()) {
        event->ignore();
        // The window system's close events are spontaneous; the program's
        // own close() is not.
        if (event->spontaneous() && handlers_.userClose)
            handlers_.userClose();
        else if (handlers_.closeRequest)
            handlers_.closeRequest();
        return;
    }
    QWidget::closeEvent(event);
    closing_ = event->isAccepted();
}

void AppWindow::setVisible(bool visible)
{
    if (!visible && minimiseInsteadOfHide_ && !closing_ && isVisible()) {
        if (!isMinimized())
            showMinimized();
        return;
    }
    QWidget::setVisible(visible);
    // The first frame is noted at the window's first expose: the view covers
    // the window, so this widget's own paint may never come.
    if (visible && !firstFrameDone_ && windowHandle() && !exposeWatched_) {
        exposeWatched_ = true;
        windowHandle()->installEventFilter(this);
    }
}

void AppWindow::noteFirstFrame()
{
    if (firstFrameDone_)
        return;
    firstFrameDone_ = true;
    // Queued: the expose paints the window after the filter saw it.
    if (handlers_.firstFrame)
        QTimer::singleShot(0, this, [this] { handlers_.firstFrame(*this); });
}

void AppWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(MyTheme::themeFor(mode_).color.border);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    noteFirstFrame();
}

bool AppWindow::event(QEvent* event)
{
    // The operating system's brightness (or its palette) changed.
    if (event->type() == QEvent::ApplicationPaletteChange && MyTheme::getThemeModePreference() == ThemeMode::system) {
        const ThemeMode now = MyTheme::systemIsDark() ? ThemeMode::dark : ThemeMode::light;
        setThemeMode(now);
        (void)MyTheme::updateSystemWindowTheme();
        // The core passes the main window's mode on as the "theme" event.
        if (mainInstance_)
            (void)MyTheme::tellOtherInstances(now);
    }
    return QWidget::event(event);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        noteFirstFrame();
    }
    return QWidget::eventFilter(watched, event);
}
