/*
 * Passes a program link string to the core and completes when the core's call does.
 */
#include "bridge_link_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QCoro::Task<> BridgeLinkCorePort::sendUrlScheme(QString link)
{
    co_await coreBind().sendUrlScheme(link);
}
