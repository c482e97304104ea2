/*
 * Implements the window code's core port over coreBind(). Synchronous reads go through orDefault,
 * so a std::exception from the core is logged and turned into an empty or zero value instead of
 * escaping to the UI. Awaited calls are passed through unwrapped, so the caller's co_await
 * receives any failure. The double-click time also gets a fallback, and the compatible-UI-mode
 * flag comes from kUseCompatibleUiMode and not from the bridge.
 */
#include "ffi_window_core_port.h"

#include <QDebug>

#include <exception>

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

namespace {

// Calls f and returns its result. On std::exception it logs "<what> failed: <message>" and returns
// a value-initialized result, which is an empty QString or 0 for an int. Exceptions not derived
// from std::exception still propagate.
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

} // namespace

QString FfiWindowCorePort::mainGetLocalOption(const QString& key)
{
    return orDefault("mainGetLocalOption", [&] { return coreBind().mainGetLocalOption(key); });
}

QCoro::Task<> FfiWindowCorePort::mainSetLocalOption(QString key, QString value)
{
    co_await coreBind().mainSetLocalOption(key, value);
}

QString FfiWindowCorePort::getLocalUiOption(const QString& key)
{
    return orDefault("getLocalUiOption", [&] { return coreBind().getLocalUiOption(key); });
}

QCoro::Task<> FfiWindowCorePort::setLocalUiOption(QString key, QString value)
{
    co_await coreBind().setLocalUiOption(key, value);
}

QString FfiWindowCorePort::mainGetPeerUiOptionSync(const QString& id, const QString& key)
{
    return orDefault("mainGetPeerUiOptionSync", [&] { return coreBind().mainGetPeerUiOptionSync(id, key); });
}

// Written out by hand because orDefault's `return {}` needs a non-void result type, and this
// setter returns void. A failure is only logged.
void FfiWindowCorePort::mainSetPeerUiOptionSync(const QString& id, const QString& key, const QString& value)
{
    try {
        coreBind().mainSetPeerUiOptionSync(id, key, value);
    } catch (const std::exception& e) {
        qDebug().noquote() << "mainSetPeerUiOptionSync failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<std::optional<QString>> FfiWindowCorePort::sessionGetUiOptionByPeerId(QString id, QString key)
{
    // Not wrapped: an exception from the core surfaces at the caller's co_await.
    std::optional<QString> v = co_await coreBind().sessionGetUiOptionByPeerId(id, key);
    co_return v;
}

QString FfiWindowCorePort::mainGetPeerOptionSync(const QString& id, const QString& key)
{
    return orDefault("mainGetPeerOptionSync", [&] { return coreBind().mainGetPeerOptionSync(id, key); });
}

QString FfiWindowCorePort::mainGetEnv()
{
    return orDefault("mainGetEnv", [&] { return coreBind().mainGetEnv(); });
}

QCoro::Task<QString> FfiWindowCorePort::mainHandleRelayId(QString id)
{
    QString v = co_await coreBind().mainHandleRelayId(id);
    co_return v;
}

int FfiWindowCorePort::getDoubleClickTime()
{
    const int t = orDefault("getDoubleClickTime", [&] { return coreBind().getDoubleClickTime(); });
    // A failed read gives 0 through orDefault, and any value that is not positive falls back to
    // 500. For example, 0 or -1 gives 500, while 400 stays 400.
    return t > 0 ? t : 500;
}

QCoro::Task<QString> FfiWindowCorePort::mainGetOption(QString key)
{
    QString v = co_await coreBind().mainGetOption(key);
    co_return v;
}

bool FfiWindowCorePort::useCompatibleUiMode()
{
    // Read from kUseCompatibleUiMode and not through the bridge, so it has no error handling here.
    return kUseCompatibleUiMode();
}

QCoro::Task<> FfiWindowCorePort::sessionSetScrollStyle(QUuid sessionId)
{
    co_await coreBind().sessionSetScrollStyle(sessionId);
}

QCoro::Task<> FfiWindowCorePort::mainCheckMouseTime()
{
    co_await coreBind().mainCheckMouseTime();
}

QCoro::Task<double> FfiWindowCorePort::mainGetMouseTime()
{
    const double t = co_await coreBind().mainGetMouseTime();
    co_return t;
}
