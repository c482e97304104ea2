/*
 * Forwards the port-forward page's peer lookup, forward addition and removal and new-RDP request
 * to the bridge; each is awaited, so the caller sees completion and any exception.
 */
#include "bridge_port_forward_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QCoro::Task<QString> BridgePortForwardCorePort::mainGetPeer(QString id)
{
    // The peer comes back as the core's string, unparsed here.
    co_return co_await coreBind().mainGetPeer(id);
}

QCoro::Task<> BridgePortForwardCorePort::sessionAddPortForward(QUuid sessionId, int localPort, QString remoteHost, int remotePort)
{
    co_await coreBind().sessionAddPortForward(sessionId, localPort, remoteHost, remotePort);
}

QCoro::Task<> BridgePortForwardCorePort::sessionRemovePortForward(QUuid sessionId, int localPort)
{
    // A forward is removed by its local port alone, the same value given when it was added.
    co_await coreBind().sessionRemovePortForward(sessionId, localPort);
}

QCoro::Task<> BridgePortForwardCorePort::sessionNewRdp(QUuid sessionId)
{
    co_await coreBind().sessionNewRdp(sessionId);
}
