#include "window_manager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "kit_native.h"
#include "shared_registry.h"
#include "windows_runtime.h"
#include "x11_window_hold.h"

#include <algorithm>

std::shared_ptr<WindowManager> sharedWindowManager()
{
    return rx::SharedRegistry::instance().putIfAbsent<WindowManager>(QString(), [] { return new WindowManager; });
}

WindowManager& windowManager()
{
    return *sharedWindowManager();
}

WindowManager::WindowManager() = default;

WindowManager::~WindowManager() = default;

X11WindowHold& WindowManager::hold()
{
    if (!hold_) {
        withdrawal_ = std::make_unique<WindowManagerWait>(windowServices().timers);
        taking_ = std::make_unique<WindowManagerWait>(windowServices().timers);
        hold_ = std::make_unique<X11WindowHold>([this](bool held) { (held ? taking_ : withdrawal_)->answer(); });
    }
    return *hold_;
}

WindowManagerWait::Awaiter WindowManager::untilReshowable()
{
    hold();
    return withdrawal_->untilFree();
}

WindowManagerWait::Awaiter WindowManager::untilTaken()
{
    hold();
    return taking_->untilFree();
}

void WindowManager::attach(QWidget* window)
{
    window_ = window;
}

QWidget* WindowManager::window() const
{
    if (window_)
        return window_;
    if (QWidget* w = KitNative::instance().binding().window())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->inherits("QMenu") && !w->inherits("QToolTip"))
            return w;
    return nullptr;
}

bool WindowManager::isMaximized()
{
    QWidget* w = window();
    return w && w->isMaximized();
}

bool WindowManager::isMinimized()
{
    QWidget* w = window();
    return w && w->isMinimized();
}

bool WindowManager::isVisible() const
{
    QWidget* w = window();
    return w && w->isVisible();
}

void WindowManager::maximize()
{
    if (QWidget* w = window())
        w->showMaximized();
}

void WindowManager::unmaximize()
{
    if (QWidget* w = window())
        w->showNormal();
}

void WindowManager::minimize()
{
    QWidget* w = window();
    if (!w)
        return;
    // A hidden window is mapped by this, for the window manager to take as
    // minimised: a restore waits until it has.
    const bool maps = !w->isVisible();
    w->showMinimized();
    if (maps) {
        const bool taken = hold().held(w);
        taking_->asked(taken);
    }
}

void WindowManager::restore()
{
    if (QWidget* w = window())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void WindowManager::show()
{
    QWidget* w = window();
    if (!w)
        return;
    // Mapped again, a hidden window names no place of its own, and the
    // window manager puts it where its placement rule says (openbox: the
    // middle of the screen), not where it was: it is placed there again,
    // unless it was placed elsewhere meanwhile. Else each hide and show
    // would move it, and the place saved after that move would follow.
    if (hiddenAt_ && !w->isVisible() && w->pos() == *hiddenAt_ && w->windowHandle())
        w->windowHandle()->setFramePosition(*hiddenAt_);
    hiddenAt_.reset();
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
}

void WindowManager::hide()
{
    QWidget* w = window();
    if (!w)
        return;
    // Made before anything asks of it: a window hidden before it was ever
    // shown waits for nothing, but its wait must exist.
    X11WindowHold& hold = this->hold();
    const bool held = w->isVisible() && hold.held(w);
    if (w->isVisible() && !w->isMinimized())
        hiddenAt_ = w->pos();
    w->hide();
    withdrawal_->asked(held);
}

void WindowManager::hideOnClose()
{
    if (trayAvailable_)
        hide();
    else
        minimize();
}

void WindowManager::focus()
{
    if (QWidget* w = window()) {
        w->raise();
        w->activateWindow();
    }
}

void WindowManager::close()
{
    QWidget* w = window();
    if (!w)
        return;
    // The kit's binding closes its window without taking it for a user's
    // close request; the close prevention above still holds.
    KitWindowBinding& binding = KitNative::instance().binding();
    if (binding.window() == w)
        binding.apply(QStringLiteral("close"), 0);
    else
        w->close();
}

void WindowManager::startDragging()
{
    if (QWidget* w = window())
        if (QWindow* h = w->windowHandle())
            h->startSystemMove();
}

QRectF WindowManager::frame()
{
    QWidget* w = window();
    // The position is the frame's (what move() takes), the size the
    // window's own (what resize() takes), so that a record round-trips.
    return w ? QRectF(QPointF(w->frameGeometry().topLeft()), QSizeF(w->size())) : QRectF();
}

void WindowManager::setSize(QSizeF size)
{
    if (QWidget* w = window())
        w->resize(size.toSize());
}

void WindowManager::setPosition(QPointF position)
{
    if (QWidget* w = window())
        w->move(position.toPoint());
}

void WindowManager::center()
{
    QWidget* w = window();
    if (!w)
        return;
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // move() places the frame, so the frame is what is centred.
    QRect r = w->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
}

QList<QRectF> WindowManager::screenFrames()
{
    QList<QRectF> out;
    for (QScreen* s : QGuiApplication::screens())
        out << QRectF(s->availableGeometry());
    return out;
}

void WindowManager::setTitle(const QString& title)
{
    if (QWidget* w = window())
        w->setWindowTitle(title);
}

void WindowManager::setOpacity(double opacity)
{
    if (QWidget* w = window())
        w->setWindowOpacity(opacity);
}

double WindowManager::opacity() const
{
    QWidget* w = window();
    return w ? w->windowOpacity() : 0.0;
}

void WindowManager::setResizable(bool resizable)
{
    QWidget* w = window();
    if (!w)
        return;
    if (resizable) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        w->setFixedSize(w->size());
    }
}

void WindowManager::setSkipTaskbar(bool skip)
{
    QWidget* w = window();
    if (!w)
        return;
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::Tool, skip);
    if (visible)
        w->show();
}

void WindowManager::setFixedLogicalSize(QSize size)
{
    // Widget sizes are logical pixels already; the device-pixel ratio only
    // matters to what is drawn.
    if (QWidget* w = window())
        w->setFixedSize(size);
}

void WindowManager::alignTopRight(QSize size)
{
    QWidget* w = window();
    if (!w)
        return;
    w->resize(size);
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // A window manager that is still making its frame for the window has
    // it 1 x 1 for a moment, and Qt reports that as the frame: the window
    // went to the screen's last pixel and the window manager pulled back
    // only a strip of it. The frame counts only where it adds to the
    // window.
    const QRect inner = w->geometry();
    const QRect frame = w->frameGeometry();
    const int outer = std::max(0, inner.left() - frame.left()) + w->width() + std::max(0, frame.right() - inner.right());
    w->move(area.right() - outer + 1, area.top());
}
