/*
 * Keeps the process's window shell state and applies full-screen and maximize changes to its
 * observables. When a port is set, full screen is also applied to the real window.
 */
#include "state_global.h"

#include "instance_context.h"
#include "shared_registry.h"

#include <QDebug>
#include <QTimer>

QString svcStatusName(SvcStatus s)
{
    switch (s) {
    case SvcStatus::notReady:
        return QStringLiteral("SvcStatus.notReady");
    case SvcStatus::connecting:
        return QStringLiteral("SvcStatus.connecting");
    case SvcStatus::ready:
        return QStringLiteral("SvcStatus.ready");
    case SvcStatus::reConnecting:
        return QStringLiteral("SvcStatus.reConnecting");
    }
    return {};
}

StateGlobal& stateGlobal()
{
    // A StateGlobal without a port is created only when none is registered yet; later calls return
    // the same one.
    return *rx::SharedRegistry::instance().putIfAbsent<StateGlobal>(QString(), [] { return new StateGlobal; });
}

void StateGlobal::setFullscreen(bool v, bool procWnd)
{
    // Repeating the current value returns here, so the port is not asked again.
    if (v == fullscreen_)
        return;
    fullscreen_ = v;
    showTabBar.set(!v);
    // The resize edge is 0 while in full screen or maximized and 1 otherwise.
    resizeEdgeSize.set(v ? 0.0 : (isMaximized.value() ? 0.0 : 1.0));
    qDebug().noquote() << QStringLiteral("fullscreen: %1, resizeEdgeSize: %2")
                              .arg(v ? QStringLiteral("true") : QStringLiteral("false"))
                              .arg(resizeEdgeSize.value());
    windowBorderWidth.set(v ? 0.0 : 1.0);
    // With procWnd false, or with no port, only the state changes.
    if (!procWnd || !port_)
        return;
    // The kit window id of this instance; -1 outside sub-windows.
    const int id = instanceContext().kitWindowId();
    // The callbacks hold a weak pointer, so they don't keep the port alive and do nothing once it
    // is gone.
    std::weak_ptr<WindowPort> weak = port_;
    port_->setFullscreen(id, v, [weak, id, v] {
        if (v)
            return;
        // Leaving full screen can leave the window's content laid out for
        // the old size; a one-pixel nudge of the frame makes the system
        // relayout it.
        QTimer::singleShot(0, [weak, id] {
            auto port = weak.lock();
            if (!port)
                return;
            port->getFrame(id, [weak, id](QRectF frame) {
                if (auto p = weak.lock())
                    p->setFrame(id, QRectF(frame.left(), frame.top(), frame.width() + 1, frame.height() + 1));
            });
        });
    });
}

void StateGlobal::setMaximized(bool v)
{
    // Maximize changes are ignored while in full screen. The edge size changes only on a real
    // change, but the border width is set every time.
    if (fullscreen_)
        return;
    if (v != isMaximized.value()) {
        isMaximized.set(v);
        resizeEdgeSize.set(v ? 0.0 : 1.0);
    }
    windowBorderWidth.set(v ? 0.0 : 1.0);
}

void StateGlobal::resetLastResolutionGroupValues(const QString& peerId)
{
    // Replaces the peer's choices with an empty map, and creates the entry if it is absent.
    lastResolutionGroupValues[peerId] = {};
}
