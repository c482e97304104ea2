/*
 * Forwards registration and removal of named handlers for the core's global events to
 * platformFFI(), adding no checks or state of its own.
 */
#include "bridge_core_events.h"

#include "platform_ffi_access.h"

bool BridgeCoreEvents::registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler)
{
    // The success flag is the platform's own; the handler is moved on, so this object holds
    // nothing afterwards.
    return platformFFI().registerEventHandler(eventName, handlerName, std::move(handler));
}

void BridgeCoreEvents::unregisterEventHandler(const QString& eventName, const QString& handlerName)
{
    platformFFI().unregisterEventHandler(eventName, handlerName);
}
