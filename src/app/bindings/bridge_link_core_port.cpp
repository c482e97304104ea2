#include "bridge_link_core_port.h"

#include "platform_ffi.h"

QCoro::Task<> BridgeLinkCorePort::sendUrlScheme(QString link)
{
    co_await platformFFI().ffiBind.sendUrlScheme(link);
}
