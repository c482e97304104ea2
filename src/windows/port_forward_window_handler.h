#pragma once

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DesktopTabController;
struct PortForwardParams;

// A port-forward window's answers to the other windows: a new peer's tab
// (a peer already shown keeps its tab), the manager's clear and rebuild.
// The debug line names the method and the caller only: the arguments may
// carry the session password.
class PortForwardWindowHandler {
public:
    // What the handler needs of the tab page that holds it; tests record.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void addTab(const PortForwardParams& params) = 0;
        virtual QCoro::Task<> windowOnTop(int windowId) = 0;
        // Rebuilds the window's view tree.
        virtual void rebuild() = 0;
    };

    PortForwardWindowHandler(int windowId, std::shared_ptr<DesktopTabController> controller, Host& host);

    // A call from another window. Arguments that name no peer fail the call
    // (std::invalid_argument), which goes back to the caller; nothing is
    // done then.
    QCoro::Task<QVariant> handle(QString method, QVariant arguments, int fromWindowId);

    std::function<void(const QString&)> log;

private:
    int windowId_;
    std::shared_ptr<DesktopTabController> controller_;
    Host& host_;
};
