#include "ffi_home_core_port.h"

#include "platform_ffi.h"

#include <QDir>

namespace {
BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}
} // namespace

QCoro::Task<QString> FfiHomeCorePort::mainGetOption(QString key)
{
    co_return co_await bind().mainGetOption(key);
}

QCoro::Task<> FfiHomeCorePort::mainSetOption(QString key, QString value)
{
    co_await bind().mainSetOption(key, value);
}

QCoro::Task<> FfiHomeCorePort::mainSetUserDefaultOption(QString key, QString value)
{
    co_await bind().mainSetUserDefaultOption(key, value);
}

QCoro::Task<QString> FfiHomeCorePort::mainDefaultVideoSaveDirectory()
{
    co_return co_await bind().mainDefaultVideoSaveDirectory();
}

QCoro::Task<> FfiHomeCorePort::sessionSetScrollStyle(QUuid sessionId)
{
    co_await bind().sessionSetScrollStyle(sessionId);
}

bool FfiHomeCorePort::makeFolder(const QString& path)
{
    return QDir().mkpath(path);
}

bool FfiHomeCorePort::folderExists(const QString& path)
{
    return QDir(path).exists();
}
