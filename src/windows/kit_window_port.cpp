/*
 * Implements the window code's kit port by forwarding. Window creation, listing and cross-window
 * calls go straight to DesktopMultiWindow. Each per-window operation makes a WindowController
 * handle for the given id and awaits the operation of the same name on it. No state is kept
 * between calls.
 */
#include "kit_window_port.h"

#include "desktop_multi_window.h"
#include "window_controller.h"

QCoro::Task<int> KitWindowPort::createWindow(QString arguments)
{
    // Only the new window's id is passed on; the handle is dropped.
    auto controller = co_await DesktopMultiWindow::createWindow(arguments);
    co_return controller->windowId();
}

QCoro::Task<QList<int>> KitWindowPort::getAllSubWindowIds()
{
    QList<int> ids = co_await DesktopMultiWindow::getAllSubWindowIds();
    co_return ids;
}

QCoro::Task<QVariant> KitWindowPort::invokeMethod(int targetWindowId, QString method, QVariant arguments)
{
    // The other window's answer is returned unchanged.
    QVariant answer = co_await DesktopMultiWindow::invokeMethod(targetWindowId, method, arguments);
    co_return answer;
}

// Defines one id-only forwarder for each name, so the port method and the controller method must
// share that name. The temporary handle belongs to the full expression and so lives until the
// awaited operation ends.
#define KIT_PORT_OP(name)                                          \
    QCoro::Task<> KitWindowPort::name(int windowId)                \
    {                                                              \
        co_await WindowController::fromWindowId(windowId)->name(); \
    }
KIT_PORT_OP(show)
KIT_PORT_OP(hide)
KIT_PORT_OP(close)
KIT_PORT_OP(center)
KIT_PORT_OP(focus)
KIT_PORT_OP(minimize)
KIT_PORT_OP(maximize)
KIT_PORT_OP(unmaximize)
KIT_PORT_OP(startDragging)
#undef KIT_PORT_OP

QCoro::Task<bool> KitWindowPort::isMaximized(int windowId)
{
    const bool m = co_await WindowController::fromWindowId(windowId)->isMaximized();
    co_return m;
}

QCoro::Task<> KitWindowPort::setFullscreen(int windowId, bool fullscreen)
{
    co_await WindowController::fromWindowId(windowId)->setFullscreen(fullscreen);
}

QCoro::Task<> KitWindowPort::setTitle(int windowId, QString title)
{
    co_await WindowController::fromWindowId(windowId)->setTitle(title);
}

QCoro::Task<> KitWindowPort::setPreventClose(int windowId, bool preventClose)
{
    co_await WindowController::fromWindowId(windowId)->setPreventClose(preventClose);
}

QCoro::Task<> KitWindowPort::setFrame(int windowId, QRectF frame)
{
    co_await WindowController::fromWindowId(windowId)->setFrame(frame);
}

QCoro::Task<QRectF> KitWindowPort::getFrame(int windowId)
{
    const QRectF f = co_await WindowController::fromWindowId(windowId)->getFrame();
    co_return f;
}
