/*
 * Declares the port-forward port; ports travel as plain ints, with no range check before the core
 * sees them.
 */
#pragma once

#include "port_forward_core_port.h"

// PortForwardCorePort over the instance's bridge.
class BridgePortForwardCorePort : public PortForwardCorePort {
public:
    QCoro::Task<QString> mainGetPeer(QString id) override;
    QCoro::Task<> sessionAddPortForward(QUuid sessionId, int localPort, QString remoteHost, int remotePort) override;
    QCoro::Task<> sessionRemovePortForward(QUuid sessionId, int localPort) override;
    QCoro::Task<> sessionNewRdp(QUuid sessionId) override;
};
