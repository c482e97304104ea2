/*
 * Keeps a guarded pointer to one attached widget and forwards show, hide, focus, geometry and flag
 * requests to it. Every method checks that pointer first, so calls before attach or after the
 * widget is destroyed do nothing, and queries answer false or 0. The singleton is a function-local
 * static.
 */
#include "window_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

WindowManager& WindowManager::instance()
{
    static WindowManager manager;
    return manager;
}

void WindowManager::attach(QWidget* window)
{
    window_ = window;
}

void WindowManager::show()
{
    if (!window_)
        return;
    // A minimised window needs showNormal to come back; show alone would leave it minimised.
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
}

void WindowManager::hide()
{
    if (window_)
        window_->hide();
}

void WindowManager::focus()
{
    if (!window_)
        return;
    window_->raise();
    window_->activateWindow();
}

void WindowManager::minimize()
{
    if (window_)
        window_->showMinimized();
}

void WindowManager::restore()
{
    if (window_)
        window_->showNormal();
}

bool WindowManager::isMinimized() const
{
    return window_ && window_->isMinimized();
}

bool WindowManager::isVisible() const
{
    return window_ && window_->isVisible();
}

void WindowManager::close()
{
    if (window_)
        window_->close();
}

void WindowManager::center()
{
    if (!window_)
        return;
    // The window's own screen, else the primary one; with no screen at all nothing moves.
    QScreen* s = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    QRect r = window_->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    window_->move(r.topLeft());
}

void WindowManager::setTitle(const QString& title)
{
    if (window_)
        window_->setWindowTitle(title);
}

void WindowManager::setOpacity(double opacity)
{
    if (window_)
        window_->setWindowOpacity(opacity);
}

double WindowManager::opacity() const
{
    return window_ ? window_->windowOpacity() : 0.0;
}

void WindowManager::setResizable(bool resizable)
{
    if (!window_)
        return;
    if (resizable) {
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // Fixing the minimum and maximum to the current size forbids resizing; the other branch
        // reopens the full range.
        window_->setFixedSize(window_->size());
    }
}

void WindowManager::setSkipTaskbar(bool skip)
{
    if (!window_)
        return;
    const bool visible = window_->isVisible();
    // Changing a window flag hides the widget while Qt recreates it, so a window that was visible
    // is shown again.
    window_->setWindowFlag(Qt::Tool, skip);
    if (visible)
        window_->show();
}

void WindowManager::setFixedLogicalSize(QSize size)
{
    // Widget sizes are logical pixels already; the device-pixel ratio only
    // matters to what is drawn.
    if (window_)
        window_->setFixedSize(size);
}

void WindowManager::setSize(QSize size)
{
    if (window_)
        window_->resize(size);
}

void WindowManager::alignTopRight(QSize size)
{
    if (!window_)
        return;
    window_->resize(size);
    QScreen* s = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QRect frame = window_->frameGeometry();
    // right() is the last pixel (width - 1), hence the +1: with a 1920-wide area at x 0 and a
    // 400-wide frame, the left edge lands at 1919 - 400 + 1 = 1520.
    window_->move(area.right() - frame.width() + 1, area.top());
}
