/*
 * Gives the instance one shared WindowServices and one BriskoMultiWindowManager, both made lazily
 * in the shared registry, and routes position saves and restores, connects and tab closes through
 * them. Each position call builds a short-lived WindowPositions over the services as they are at
 * that moment, so it uses whatever ports have been bound by then.
 */
#include "windows_runtime.h"

#include <QApplication>
#include <QWidget>

#include "desktop_tab_controller.h"
#include "peer_label.h"
#include "shared_registry.h"
#include "state_global.h"
#include "window_positions.h"

WindowServices& windowServices()
{
    // Only the state pointer is filled at creation; the kit, window and core ports stay empty
    // until something binds them.
    return *rx::SharedRegistry::instance().putIfAbsent<WindowServices>(QString(), [] {
        auto* s = new WindowServices;
        s->state = &stateGlobal();
        return s;
    });
}

BriskoMultiWindowManager& briskoWinManager()
{
    return *rx::SharedRegistry::instance().putIfAbsent<BriskoMultiWindowManager>(QString(), [] {
        // The label callback calls windowServices() again each time, so it reads the core port
        // bound at that moment, not at the manager's creation.
        return new BriskoMultiWindowManager(windowServices(), [](const QString& peerId) {
            return peerAliasLabel(windowServices().core.get(), peerId)->value();
        });
    });
}

SessionPorts sessionPortsShownIn(std::shared_ptr<DesktopTabController> windowTabs)
{
    SessionPorts ports = windowServices().bindings->sessionPorts();
    ports.windowTabs = std::move(windowTabs);
    return ports;
}

QCoro::Task<> saveWindowPosition(WindowType type, std::optional<int> windowId)
{
    co_await WindowPositions(windowServices()).save(type, windowId);
}

QCoro::Task<bool> restoreWindowPosition(WindowType type, std::optional<int> windowId, std::optional<QString> peerId)
{
    const bool applied = co_await WindowPositions(windowServices()).restore(type, windowId, peerId);
    co_return applied;
}

QCoro::Task<> connect(QWidget* context, QString id, bool isFileTransfer, bool isTcpTunneling, bool isRDP)
{
    // A guarded pointer: the widget may be destroyed while the connect is awaited, and then the
    // focus step is skipped.
    QPointer<QWidget> from = context;
    co_await briskoWinManager().connect(id, isFileTransfer, isTcpTunneling, isRDP);
    // The connect box gives up the focus once the session is on its way.
    if (from) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && from->isAncestorOf(focused))
            focused->clearFocus();
    }
}

QCoro::Task<> windowOnTop(std::optional<int> windowId)
{
    co_await briskoWinManager().windowOnTop(windowId);
}

QString getWindowNameWithId(const QString& peerId, std::optional<WindowType> overrideType)
{
    return briskoWinManager().getWindowNameWithId(peerId, overrideType);
}

void closeConnection(const std::optional<QString>& id)
{
    // When no controller is registered, nothing is closed.
    if (auto controller = rx::SharedRegistry::instance().find<DesktopTabController>())
        controller->closeBy(id);
}
