/*
 * Implements WindowController by sending each operation as a named method on multiWindowChannel
 * through DesktopMultiWindow's channel. Operations that need only the window send the bare id as
 * their argument. The others send a map of "windowId" and their own keys, built by args outside
 * the coroutines. Replies are turned back into a bool or a QRectF where the operation has a
 * result.
 */
#include "window_controller_main_impl.h"

#include "desktop_multi_window.h"
#include "kit_channel.h"
#include "kit_vocabulary.h"

// Each call makes a new handle; it carries only the id.
std::shared_ptr<WindowController> WindowController::fromWindowId(int windowId)
{
    return std::make_shared<WindowControllerMainImpl>(windowId);
}

// Every operation ends here: the channel's reply is handed back unchanged.
QCoro::Task<QVariant> WindowControllerMainImpl::call(QString method, QVariant arguments)
{
    co_return co_await DesktopMultiWindow::channel().invoke(multiWindowChannel, method, arguments);
}

QCoro::Task<> WindowControllerMainImpl::callById(QString method)
{
    // Held in a named value rather than built inside the co_await, for the reason given at args.
    // The native side gets the id itself, not a map, and the reply is dropped.
    const QVariant id = windowId_;
    co_await call(method, id);
}

QCoro::Task<> WindowControllerMainImpl::show() { return callById(kit::control::show); }
QCoro::Task<> WindowControllerMainImpl::hide() { return callById(kit::control::hide); }
QCoro::Task<> WindowControllerMainImpl::close() { return callById(kit::control::close); }
QCoro::Task<> WindowControllerMainImpl::center() { return callById(kit::control::center); }
QCoro::Task<> WindowControllerMainImpl::focus() { return callById(kit::control::focus); }
QCoro::Task<> WindowControllerMainImpl::minimize() { return callById(kit::control::minimize); }
QCoro::Task<> WindowControllerMainImpl::maximize() { return callById(kit::control::maximize); }
QCoro::Task<> WindowControllerMainImpl::unmaximize() { return callById(kit::control::unmaximize); }
QCoro::Task<> WindowControllerMainImpl::startDragging() { return callById(kit::control::startDragging); }

QCoro::Task<bool> WindowControllerMainImpl::isMaximized()
{
    const QString method = kit::control::isMaximized;
    const QVariant id = windowId_;
    const QVariant v = co_await call(method, id);
    // An invalid or null reply reads as not maximized instead of being converted.
    co_return v.isValid() && !v.isNull() && v.toBool();
}

namespace {

// Built outside the coroutines: GCC mishandles braced lists and temporaries
// of class type inside a co_await expression, so coroutines here pass only
// named values.
QVariant args(std::initializer_list<std::pair<const char*, QVariant>> items)
{
    // QVariantMap orders by key, so the order of the list does not reach the native side; a key
    // given twice keeps its last value.
    QVariantMap m;
    for (const auto& [k, v] : items)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

} // namespace

QCoro::Task<> WindowControllerMainImpl::setFullscreen(bool fullscreen)
{
    const QVariant a = args({{"windowId", windowId_}, {"fullscreen", fullscreen}});
    const QString method = kit::control::setFullscreen;
    co_await call(method, a);
}

QCoro::Task<> WindowControllerMainImpl::setTitle(QString title)
{
    const QVariant a = args({{"windowId", windowId_}, {"title", title}});
    const QString method = kit::control::setTitle;
    co_await call(method, a);
}

QCoro::Task<> WindowControllerMainImpl::showTitleBar(bool show)
{
    const QVariant a = args({{"windowId", windowId_}, {"show", show}});
    const QString method = kit::control::showTitleBar;
    co_await call(method, a);
}

QCoro::Task<> WindowControllerMainImpl::setPreventClose(bool setPreventClose)
{
    const QVariant a = args({{"setPreventClose", setPreventClose}, {"windowId", windowId_}});
    const QString method = kit::control::setPreventClose;
    co_await call(method, a);
}

QCoro::Task<> WindowControllerMainImpl::setFrame(QRectF frame)
{
    // The frame goes as its left, top, width and height, not as two corners.
    const QVariant a = args({{"windowId", windowId_},
                             {"left", frame.left()},
                             {"top", frame.top()},
                             {"width", frame.width()},
                             {"height", frame.height()}});
    const QString method = kit::control::setFrame;
    co_await call(method, a);
}

QCoro::Task<QRectF> WindowControllerMainImpl::getFrame()
{
    const QVariant a = args({{"windowId", windowId_}});
    const QString method = kit::control::getFrame;
    // A reply that is not a map becomes an empty map, and every missing key then reads as 0,
    // giving an empty rectangle at the origin.
    const QVariantMap m = (co_await call(method, a)).toMap();
    const double x = m.value(QString::fromLatin1("x")).toDouble();
    const double y = m.value(QString::fromLatin1("y")).toDouble();
    const double w = m.value(QString::fromLatin1("width")).toDouble();
    const double h = m.value(QString::fromLatin1("height")).toDouble();
    // Built from two corners: x=10, y=20, w=300, h=200 gives (10,20) and (310,220), the same
    // rectangle as x, y, width, height.
    co_return QRectF(QPointF(x, y), QPointF(x + w, y + h));
}

QCoro::Task<bool> WindowControllerMainImpl::startResizing(SubWindowResizeEdge edge)
{
    const SubWindowResizeSides s = subWindowResizeSides(edge);
    // Both the edge's name and its four sides are sent; topLeft sends resizeEdge "topLeft" with
    // top and left true, bottom and right false.
    const QVariant a = args({{"windowId", windowId_},
                             {"resizeEdge", subWindowResizeEdgeName(edge)},
                             {"top", s.top},
                             {"bottom", s.bottom},
                             {"right", s.right},
                             {"left", s.left}});
    const QString method = kit::control::startResizing;
    const QVariant v = co_await call(method, a);
    // An invalid reply converts to false.
    co_return v.toBool();
}
