#include "ffi_window_core_port.h"

#include <QDebug>

#include <exception>

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

namespace {

template <class F>
auto orDefault(const char* what, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what()));
    }
    return {};
}

BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}

} // namespace

QString FfiWindowCorePort::mainGetLocalOption(const QString& key)
{
    return orDefault("mainGetLocalOption", [&] { return bind().mainGetLocalOption(key); });
}

QCoro::Task<> FfiWindowCorePort::mainSetLocalOption(QString key, QString value)
{
    co_await bind().mainSetLocalOption(key, value);
}

QString FfiWindowCorePort::getLocalUiOption(const QString& key)
{
    return orDefault("getLocalUiOption", [&] { return bind().getLocalUiOption(key); });
}

QCoro::Task<> FfiWindowCorePort::setLocalUiOption(QString key, QString value)
{
    co_await bind().setLocalUiOption(key, value);
}

QString FfiWindowCorePort::mainGetPeerUiOptionSync(const QString& id, const QString& key)
{
    return orDefault("mainGetPeerUiOptionSync", [&] { return bind().mainGetPeerUiOptionSync(id, key); });
}

void FfiWindowCorePort::mainSetPeerUiOptionSync(const QString& id, const QString& key, const QString& value)
{
    try {
        bind().mainSetPeerUiOptionSync(id, key, value);
    } catch (const std::exception& e) {
        qDebug().noquote() << "mainSetPeerUiOptionSync failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<std::optional<QString>> FfiWindowCorePort::sessionGetUiOptionByPeerId(QString id, QString key)
{
    std::optional<QString> v = co_await bind().sessionGetUiOptionByPeerId(id, key);
    co_return v;
}

QString FfiWindowCorePort::mainGetPeerOptionSync(const QString& id, const QString& key)
{
    return orDefault("mainGetPeerOptionSync", [&] { return bind().mainGetPeerOptionSync(id, key); });
}

QString FfiWindowCorePort::mainGetEnv()
{
    return orDefault("mainGetEnv", [&] { return bind().mainGetEnv(); });
}

QCoro::Task<QString> FfiWindowCorePort::mainHandleRelayId(QString id)
{
    QString v = co_await bind().mainHandleRelayId(id);
    co_return v;
}

int FfiWindowCorePort::getDoubleClickTime()
{
    const int t = orDefault("getDoubleClickTime", [&] { return bind().getDoubleClickTime(); });
    return t > 0 ? t : 500;
}

QCoro::Task<QString> FfiWindowCorePort::mainGetOption(QString key)
{
    QString v = co_await bind().mainGetOption(key);
    co_return v;
}

bool FfiWindowCorePort::useCompatibleUiMode()
{
    return kUseCompatibleUiMode();
}

QCoro::Task<> FfiWindowCorePort::sessionSetScrollStyle(QUuid sessionId)
{
    co_await bind().sessionSetScrollStyle(sessionId);
}

QCoro::Task<> FfiWindowCorePort::mainCheckMouseTime()
{
    co_await bind().mainCheckMouseTime();
}

QCoro::Task<double> FfiWindowCorePort::mainGetMouseTime()
{
    const double t = co_await bind().mainGetMouseTime();
    co_return t;
}
