#include "ffi_ab_core_port.h"

#include "platform_ffi.h"

namespace {
BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}
} // namespace

QString FfiAbCorePort::mainGetLocalOption(const QString& key)
{
    return bind().mainGetLocalOption(key);
}

QCoro::Task<> FfiAbCorePort::mainSetLocalOption(QString key, QString value)
{
    co_await bind().mainSetLocalOption(key, value);
}

QCoro::Task<QString> FfiAbCorePort::mainGetApiServer()
{
    co_return co_await bind().mainGetApiServer();
}

QCoro::Task<QString> FfiAbCorePort::mainGetMyId()
{
    co_return co_await bind().mainGetMyId();
}

QCoro::Task<QString> FfiAbCorePort::mainGetUuid()
{
    co_return co_await bind().mainGetUuid();
}

QCoro::Task<QString> FfiAbCorePort::mainLoadAb()
{
    co_return co_await bind().mainLoadAb();
}

QCoro::Task<> FfiAbCorePort::mainSaveAb(QString json)
{
    co_await bind().mainSaveAb(json);
}

QCoro::Task<> FfiAbCorePort::mainClearAb()
{
    co_await bind().mainClearAb();
}

QCoro::Task<QString> FfiAbCorePort::mainGetNewStoredPeers()
{
    co_return co_await bind().mainGetNewStoredPeers();
}

QCoro::Task<QString> FfiAbCorePort::mainLoadRecentPeersForAb(QString filter)
{
    co_return co_await bind().mainLoadRecentPeersForAb(filter);
}
