/*
 * Backs the home page: option reads and writes, the default video directory and the scroll style
 * go to the core, while folder creation and the existence check use QDir locally and never reach
 * the core.
 */
#include "ffi_home_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

#include <QDir>

QCoro::Task<QString> FfiHomeCorePort::mainGetOption(QString key)
{
    co_return co_await coreBind().mainGetOption(key);
}

QCoro::Task<> FfiHomeCorePort::mainSetOption(QString key, QString value)
{
    co_await coreBind().mainSetOption(key, value);
}

QCoro::Task<> FfiHomeCorePort::mainSetUserDefaultOption(QString key, QString value)
{
    // Writes the user-default store, a different call from mainSetOption above.
    co_await coreBind().mainSetUserDefaultOption(key, value);
}

QCoro::Task<QString> FfiHomeCorePort::mainDefaultVideoSaveDirectory()
{
    co_return co_await coreBind().mainDefaultVideoSaveDirectory();
}

QCoro::Task<> FfiHomeCorePort::sessionSetScrollStyle(QUuid sessionId)
{
    co_await coreBind().sessionSetScrollStyle(sessionId);
}

bool FfiHomeCorePort::makeFolder(const QString& path)
{
    // mkpath also creates missing parent folders and returns true when the path already exists.
    return QDir().mkpath(path);
}

bool FfiHomeCorePort::folderExists(const QString& path)
{
    // Checks for a directory: a plain file at path gives false.
    return QDir(path).exists();
}
