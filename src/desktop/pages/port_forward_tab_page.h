#pragma once

#include "port_forward_window_handler.h"

#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class DesktopTab;
class DesktopTabController;
struct PortForwardParams;

// The tabs of a port-forward window, one port-forward page per peer, and
// the window's answers to calls from other windows.
class PortForwardTabPage : public QWidget, private PortForwardWindowHandler::Host {
    Q_OBJECT
public:
    explicit PortForwardTabPage(QVariantMap params, QWidget* parent = nullptr);
    ~PortForwardTabPage() override;

    int windowId() const { return windowId_; }
    bool isRDP() const { return isRDP_; }
    DesktopTabController& tabController() { return *controller_; }
    // Adds the peer's tab unless one has its key.
    void addTab(const PortForwardParams& params) override;
    PortForwardWindowHandler& handler() { return *handler_; }

private:
    QCoro::Task<> windowOnTop(int windowId) override;
    void rebuild() override;
    void onRemoveId();

    int windowId_ = 0;
    bool isRDP_ = false;
    std::shared_ptr<DesktopTabController> controller_;
    DesktopTab* tab_ = nullptr;
    std::unique_ptr<PortForwardWindowHandler> handler_;
};
