/*
 * Exposes the address book's core operations through coreBind(): local option access, the API
 * server, id and uuid lookups, loading, saving and clearing the book, and the peer lists it draws
 * from. Only mainGetLocalOption answers synchronously; each other method is a coroutine that
 * awaits the bridge and returns its result unchanged.
 */
#include "ffi_ab_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QString FfiAbCorePort::mainGetLocalOption(const QString& key)
{
    return coreBind().mainGetLocalOption(key);
}

QCoro::Task<> FfiAbCorePort::mainSetLocalOption(QString key, QString value)
{
    co_await coreBind().mainSetLocalOption(key, value);
}

QCoro::Task<QString> FfiAbCorePort::mainGetApiServer()
{
    co_return co_await coreBind().mainGetApiServer();
}

QCoro::Task<QString> FfiAbCorePort::mainGetMyId()
{
    co_return co_await coreBind().mainGetMyId();
}

QCoro::Task<QString> FfiAbCorePort::mainGetUuid()
{
    co_return co_await coreBind().mainGetUuid();
}

QCoro::Task<QString> FfiAbCorePort::mainLoadAb()
{
    co_return co_await coreBind().mainLoadAb();
}

QCoro::Task<> FfiAbCorePort::mainSaveAb(QString json)
{
    // The book is handed over as JSON text, neither parsed nor checked here.
    co_await coreBind().mainSaveAb(json);
}

QCoro::Task<> FfiAbCorePort::mainClearAb()
{
    co_await coreBind().mainClearAb();
}

QCoro::Task<QString> FfiAbCorePort::mainGetNewStoredPeers()
{
    co_return co_await coreBind().mainGetNewStoredPeers();
}

QCoro::Task<QString> FfiAbCorePort::mainLoadRecentPeersForAb(QString filter)
{
    // filter goes to the core unchanged; the peers come back as the core's string.
    co_return co_await coreBind().mainLoadRecentPeersForAb(filter);
}
