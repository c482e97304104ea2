/*
 * Drives the instance's top-level QWidget. window() picks the widget that was set, else the kit
 * binding's window, else the first top-level widget that is not a menu or tooltip. Each operation
 * resolves the window again and does nothing if there is none. close and setPreventClose don't
 * touch the widget; they send commands through the kit binding for window id 0.
 */
#include "widget_main_window_port.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "kit_native.h"

QWidget* WidgetMainWindowPort::window() const
{
    // window_ is a QPointer, so a deleted widget reads as null here and the fallbacks apply.
    if (window_)
        return window_;
    if (QWidget* w = KitNative::instance().binding().window())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && !w->inherits("QMenu") && !w->inherits("QToolTip"))
            return w;
    return nullptr;
}

bool WidgetMainWindowPort::isMaximized()
{
    QWidget* w = window();
    // Reports false when there is no window.
    return w && w->isMaximized();
}

bool WidgetMainWindowPort::isMinimized()
{
    QWidget* w = window();
    return w && w->isMinimized();
}

void WidgetMainWindowPort::maximize()
{
    if (QWidget* w = window())
        w->showMaximized();
}

void WidgetMainWindowPort::unmaximize()
{
    if (QWidget* w = window())
        w->showNormal();
}

void WidgetMainWindowPort::minimize()
{
    if (QWidget* w = window())
        w->showMinimized();
}

void WidgetMainWindowPort::restore()
{
    // Clears only the minimized flag, so a window that was maximized before comes back maximized.
    if (QWidget* w = window())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void WidgetMainWindowPort::show()
{
    if (QWidget* w = window())
        w->show();
}

void WidgetMainWindowPort::hide()
{
    if (QWidget* w = window())
        w->hide();
}

void WidgetMainWindowPort::focus()
{
    if (QWidget* w = window()) {
        // Raised first, then activated, so the window comes to the front and takes focus.
        w->raise();
        w->activateWindow();
    }
}

void WidgetMainWindowPort::close()
{
    KitNative::instance().binding().apply(QStringLiteral("close"), 0);
}

void WidgetMainWindowPort::setPreventClose(bool prevent)
{
    QVariantMap m;
    // The command's map carries the flag and window id 0, the instance's own window.
    m.insert(QStringLiteral("setPreventClose"), prevent);
    m.insert(QStringLiteral("windowId"), 0);
    KitNative::instance().binding().apply(QStringLiteral("setPreventClose"), m);
}

void WidgetMainWindowPort::startDragging()
{
    if (QWidget* w = window())
        if (QWindow* h = w->windowHandle())
            h->startSystemMove();
}

QRectF WidgetMainWindowPort::frame()
{
    QWidget* w = window();
    // The position is the frame's (what move() takes), the size the
    // window's own (what resize() takes), so that a record round-trips.
    return w ? QRectF(QPointF(w->frameGeometry().topLeft()), QSizeF(w->size())) : QRectF();
}

void WidgetMainWindowPort::setSize(QSizeF size)
{
    if (QWidget* w = window())
        w->resize(size.toSize());
}

void WidgetMainWindowPort::setPosition(QPointF position)
{
    if (QWidget* w = window())
        w->move(position.toPoint());
}

void WidgetMainWindowPort::center()
{
    QWidget* w = window();
    if (!w)
        return;
    // Falls back to the primary screen for a window with no screen yet.
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    QRect g = w->geometry();
    // Keeps the window's size and centres it on the screen's available area.
    g.moveCenter(s->availableGeometry().center());
    w->move(g.topLeft());
}

QList<QRectF> WidgetMainWindowPort::screenFrames()
{
    QList<QRectF> out;
    // One rect per screen, in QGuiApplication::screens() order, using the available area without
    // reserved parts.
    for (QScreen* s : QGuiApplication::screens())
        out << QRectF(s->availableGeometry());
    return out;
}
