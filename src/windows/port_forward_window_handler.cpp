/*
 * Answers calls sent to a port-forward window. A new port forward brings the window up and adds a
 * tab unless the peer already has one; onDestroy clears the tab controller, and rebuild rebuilds
 * the view tree. Any other method returns an empty QVariant and does nothing.
 */
#include "port_forward_window_handler.h"

#include "desktop_tab_controller.h"
#include "kit_vocabulary.h"
#include "port_forward_params.h"

#include <QDebug>

#include <optional>
#include <stdexcept>

PortForwardWindowHandler::PortForwardWindowHandler(int windowId, std::shared_ptr<DesktopTabController> controller,
                                                   Host& host) :
    windowId_(windowId),
    controller_(std::move(controller)),
    host_(host)
{
    log = [](const QString& line) { qDebug().noquote() << line; };
}

QCoro::Task<QVariant> PortForwardWindowHandler::handle(QString method, QVariant arguments, int fromWindowId)
{
    log(QStringLiteral("[Port Forward] call %1 from window %2").arg(method).arg(fromWindowId));
    if (method == kit::call::newPortForward) {
        // The arguments must be JSON text naming a peer.
        const std::optional<PortForwardParams> params = PortForwardParams::fromJson(arguments.toString());
        if (!params)
            throw std::invalid_argument("new_port_forward: the arguments name no peer");
        // The window is raised before the duplicate check, so a repeated request for a shown peer
        // still brings it up.
        co_await host_.windowOnTop(windowId_);
        if (controller_->indexOf(params->id) >= 0)
            log(QStringLiteral("port forward ") + params->id + QStringLiteral(" exists"));
        else
            host_.addTab(*params);
    } else if (method == kit::call::onDestroy) {
        controller_->clear();
    } else if (method == kit::call::rebuild) {
        host_.rebuild();
    }
    co_return QVariant();
}
