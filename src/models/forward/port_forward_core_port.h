#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

// The core operations of a port-forward tab. Each fails by throwing, as the
// bridge does; tests bind a recording fake.
class PortForwardCorePort {
public:
    virtual ~PortForwardCorePort() = default;
    // The peer's stored record as JSON text.
    virtual QCoro::Task<QString> mainGetPeer(QString id) = 0;
    virtual QCoro::Task<> sessionAddPortForward(QUuid sessionId, int localPort, QString remoteHost, int remotePort) = 0;
    virtual QCoro::Task<> sessionRemovePortForward(QUuid sessionId, int localPort) = 0;
    virtual QCoro::Task<> sessionNewRdp(QUuid sessionId) = 0;
};
