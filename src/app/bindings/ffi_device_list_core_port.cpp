/*
 * Backs the device list: event handler registration goes to platformFFI() and returns at once,
 * while peer loading, peer options, aliases, favourites, removal and the permanent password are
 * coroutines over coreBind(). Registration repeats BridgeCoreEvents' forwarding, so both end in
 * the same platformFFI() calls.
 */
#include "ffi_device_list_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi_access.h"

bool FfiDeviceListCorePort::registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler)
{
    // Returns the platform's success flag unchanged; the handler is moved on.
    return platformFFI().registerEventHandler(eventName, handlerName, std::move(handler));
}

void FfiDeviceListCorePort::unregisterEventHandler(const QString& eventName, const QString& handlerName)
{
    platformFFI().unregisterEventHandler(eventName, handlerName);
}

QCoro::Task<> FfiDeviceListCorePort::mainLoadRecentPeers()
{
    // Only completion is awaited; no peers are returned from this call.
    co_await coreBind().mainLoadRecentPeers();
}

QCoro::Task<QString> FfiDeviceListCorePort::mainGetPeerOption(QString id, QString key)
{
    co_return co_await coreBind().mainGetPeerOption(id, key);
}

QCoro::Task<> FfiDeviceListCorePort::mainSetPeerAlias(QString id, QString alias)
{
    co_await coreBind().mainSetPeerAlias(id, alias);
}

QCoro::Task<QStringList> FfiDeviceListCorePort::mainGetFav()
{
    co_return co_await coreBind().mainGetFav();
}

// The whole favourites list is passed at once, not a single change.
QCoro::Task<> FfiDeviceListCorePort::mainStoreFav(QStringList favs)
{
    co_await coreBind().mainStoreFav(favs);
}

QCoro::Task<> FfiDeviceListCorePort::mainRemovePeer(QString id)
{
    co_await coreBind().mainRemovePeer(id);
}

QCoro::Task<QString> FfiDeviceListCorePort::mainGetPermanentPassword()
{
    // The password arrives as the core's string; this method neither logs nor keeps it.
    co_return co_await coreBind().mainGetPermanentPassword();
}
