/*
 * The static front of the kit. Outgoing calls go through channel() as invoke calls on the two
 * named channels, and incoming calls arrive through the one handler set on that channel. Incoming
 * "onEvent" calls are fanned out to a process-wide list of listeners; each gets onWindowEvent and
 * then the matching named method. Other incoming calls are unpacked into a MethodCall plus the
 * sender's id and passed to the page's handler.
 */
#include "desktop_multi_window.h"

#include "kit_error.h"
#include "kit_native.h"
#include "kit_vocabulary.h"
#include "multi_window_listener.h"

#include <QtDebug>

#include <algorithm>
#include <vector>

namespace {

// Set only by setChannelForTesting; while it is non-null, channel() uses it in place of KitNative.
KitChannel* gTestChannel = nullptr;

std::vector<MultiWindowListener*>& listeners()
{
    // A function-local static, so the list exists on first use; it holds non-owning pointers, a
    // repeated add is stored twice, and removeListener erases every copy.
    static std::vector<MultiWindowListener*> list;
    return list;
}

// The event name to listener method table.
#define WINDOW_EVENTS(X)                            \
    X("close", onWindowClose)                       \
    X("focus", onWindowFocus)                       \
    X("blur", onWindowBlur)                         \
    X("maximize", onWindowMaximize)                 \
    X("unmaximize", onWindowUnmaximize)             \
    X("minimize", onWindowMinimize)                 \
    X("restore", onWindowRestore)                   \
    X("resize", onWindowResize)                     \
    X("resized", onWindowResized)                   \
    X("move", onWindowMove)                         \
    X("moved", onWindowMoved)                       \
    X("enter-full-screen", onWindowEnterFullScreen) \
    X("leave-full-screen", onWindowLeaveFullScreen)

// Calls the one listener method whose event text matches; a name not in the table, such as an
// empty one, calls nothing.
void callMatching(MultiWindowListener* l, const QString& name)
{
#define X(text, method)                \
    if (name == QLatin1String(text)) { \
        l->method();                   \
        return;                        \
    }
    WINDOW_EVENTS(X)
#undef X
}

// Copies the handler into its frame: a page may replace the handler while
// one of its calls is still running.
QCoro::Task<QVariant> dispatchIncoming(DesktopMultiWindow::MethodHandler handler, QString method, QVariant arguments)
{
    // Window events skip the handler and answer an empty value at once.
    if (method == kit::control::onEvent) {
        DesktopMultiWindow::deliverWindowEvent(arguments);
        co_return QVariant();
    }
    const QVariantMap m = arguments.toMap();
    // A missing "fromWindowId" reads as 0.
    const int from = m.value(QString::fromLatin1("fromWindowId")).toInt();
    const MethodCall call {method, m.value(QString::fromLatin1("arguments"))};
    const QVariant v = co_await handler(call, from);
    co_return v;
}

} // namespace

KitChannel& DesktopMultiWindow::channel()
{
    if (gTestChannel)
        return *gTestChannel;
    return KitNative::instance();
}

void DesktopMultiWindow::setChannelForTesting(KitChannel* channel)
{
    gTestChannel = channel;
}

QCoro::Task<std::shared_ptr<WindowControllerMainImpl>> DesktopMultiWindow::createWindow(QString arguments)
{
    const QString method = kit::control::createWindow;
    const QVariant a = arguments;
    const QVariant id = co_await channel().invoke(multiWindowChannel, method, a);
    bool ok = false;
    const int windowId = id.toInt(&ok);
    // An invalid, null or non-integer answer is an error; for example, the text "7" converts and
    // gives window 7, while "abc" throws.
    if (!id.isValid() || id.isNull() || !ok)
        throw KitError(KitError::kNoService, QString::fromLatin1("createWindow answered no window id"));
    co_return std::make_shared<WindowControllerMainImpl>(windowId);
}

QCoro::Task<QList<int>> DesktopMultiWindow::getAllSubWindowIds()
{
    QList<int> ids;
    try {
        const QString method = kit::control::getAllSubWindowIds;
        const QVariant none;
        const QVariant answer = co_await channel().invoke(multiWindowChannel, method, none);
        for (const QVariant& v : answer.toList()) {
            const int id = v.toInt();
            // Id 0 is dropped, and so are entries that do not convert to a number, because toInt
            // gives 0 for them.
            if (id != 0)
                ids.push_back(id);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Unreachable, plugin exception, func getAllSubWindowIds(), " + QString::fromLocal8Bit(e.what());
        // Any partial list is discarded, so a failure answers an empty list instead of throwing.
        ids.clear();
    }
    co_return ids;
}

QCoro::Task<QVariant> DesktopMultiWindow::invokeMethod(int targetWindowId, QString method, QVariant arguments)
{
    QVariantMap m;
    m.insert(QString::fromLatin1("targetWindowId"), targetWindowId);
    m.insert(QString::fromLatin1("arguments"), arguments);
    const QVariant a = m;
    const QVariant v = co_await channel().invoke(windowMessageChannel, method, a);
    co_return v;
}

void DesktopMultiWindow::setMethodHandler(MethodHandler handler)
{
    // An empty handler unregisters the incoming handler instead of installing one that would call
    // nothing.
    if (!handler) {
        channel().setIncomingHandler(nullptr);
        return;
    }
    channel().setIncomingHandler(
        [handler](QString method, QVariant arguments) { return dispatchIncoming(handler, method, arguments); });
}

void DesktopMultiWindow::addListener(MultiWindowListener* listener)
{
    listeners().push_back(listener);
}

void DesktopMultiWindow::removeListener(MultiWindowListener* listener)
{
    auto& list = listeners();
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

bool DesktopMultiWindow::hasListener(MultiWindowListener* listener)
{
    const auto& list = listeners();
    return std::find(list.begin(), list.end(), listener) != list.end();
}

void DesktopMultiWindow::deliverWindowEvent(const QVariant& callArguments)
{
    // Iterates over a copy, so listeners added or removed by a callback cannot invalidate the
    // loop.
    const std::vector<MultiWindowListener*> copy = listeners();
    for (MultiWindowListener* l : copy) {
        // A listener removed while this event is delivered ends the delivery.
        if (!hasListener(l))
            return;
        // The name is read again for each listener; a missing map or key gives an empty name,
        // which reaches onWindowEvent but no named method.
        const QString name = callArguments.toMap()
                                 .value(QString::fromLatin1("arguments"))
                                 .toMap()
                                 .value(QString::fromLatin1("eventName"))
                                 .toString();
        l->onWindowEvent(name);
        callMatching(l, name);
    }
}
