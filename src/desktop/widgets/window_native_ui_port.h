#pragma once

#include "native_ui_port.h"

#include <functional>
#include <memory>

class OverlayDialogManager;
class PluginUiManager;

// "native_ui" requests shown in this window: the peer selection on the
// window's global dialog manager, the entries in the instance's
// PluginUiManager. The recent peers are read through `recentPeers` (the
// core's list, bound by the root; empty: none), which may throw.
class WindowNativeUiPort : public NativeUiPort {
public:
    using RecentPeers = std::function<QString()>;
    WindowNativeUiPort(std::shared_ptr<OverlayDialogManager> dialogs, std::shared_ptr<PluginUiManager> entries,
                       RecentPeers recentPeers = {});

    QString loadRecentPeersSync() override;
    void showPeerSelection(const QList<PeerRow>& peers, std::function<void(const QStringList&)> onSubmit,
                           std::function<void()> onClose) override;
    void registerEntry(const QString& title, std::function<void()> onTap) override;

private:
    std::shared_ptr<OverlayDialogManager> dialogs_;
    std::shared_ptr<PluginUiManager> entries_;
    RecentPeers recentPeers_;
};
