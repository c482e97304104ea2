#pragma once

#include "remote_tab_args.h"

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CloseSessionOnDispose;
class DesktopTabController;
class RemoteCorePort;
class RemoteTabHost;
class StateGlobal;
class ToolbarState;
class WindowKitPort;

// A remote-desktop window's tabs and its answers to the other windows:
// one tab per peer, the calls of the manager and of a window that takes a
// session over, what a selection and a removal do, and the close button.
class RemoteWindowHandler {
public:
    struct Ports {
        std::shared_ptr<WindowKitPort> kit;
        std::shared_ptr<RemoteCorePort> core;
        StateGlobal* state = nullptr;
    };

    RemoteWindowHandler(int windowId, std::shared_ptr<DesktopTabController> controller, std::shared_ptr<ToolbarState> toolbar,
                        std::shared_ptr<CloseSessionOnDispose> closeSession, RemoteTabHost& host, Ports ports);
    ~RemoteWindowHandler();

    int windowId() const { return windowId_; }
    // The first tab from the launch arguments, when they name a peer.
    void openFirstTab(const std::optional<RemoteTabArgs>& args);
    // A call from another window. Errors go back to the caller.
    QCoro::Task<QVariant> handle(QString method, QVariant arguments, int fromWindowId);
    QCoro::Task<std::optional<bool>> handleWindowCloseButton();
    // The selection steps of a tab: the core's current session, the title,
    // the unread count.
    void onSelected(const QString& key);
    void onRemoved(const QString& key);
    void updateRemoteCount();

    // Debug lines; tests read the failure line of a hand-over.
    std::function<void(const QString&)> log;

private:
    void addTab(const RemoteTabArgs& args);
    QVariant remoteList() const;
    QVariant sessionIdList() const;
    QVariant cachedSessionData(const QString& peerId);

    int windowId_;
    std::shared_ptr<DesktopTabController> controller_;
    std::shared_ptr<ToolbarState> toolbar_;
    std::shared_ptr<CloseSessionOnDispose> closeSession_;
    RemoteTabHost& host_;
    Ports ports_;
};
