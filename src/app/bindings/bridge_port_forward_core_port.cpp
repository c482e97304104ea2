#include "bridge_port_forward_core_port.h"

#include "platform_ffi.h"

namespace {

BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}

} // namespace

QCoro::Task<QString> BridgePortForwardCorePort::mainGetPeer(QString id)
{
    co_return co_await bind().mainGetPeer(id);
}

QCoro::Task<> BridgePortForwardCorePort::sessionAddPortForward(QUuid sessionId, int localPort, QString remoteHost, int remotePort)
{
    co_await bind().sessionAddPortForward(sessionId, localPort, remoteHost, remotePort);
}

QCoro::Task<> BridgePortForwardCorePort::sessionRemovePortForward(QUuid sessionId, int localPort)
{
    co_await bind().sessionRemovePortForward(sessionId, localPort);
}

QCoro::Task<> BridgePortForwardCorePort::sessionNewRdp(QUuid sessionId)
{
    co_await bind().sessionNewRdp(sessionId);
}
