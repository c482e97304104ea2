/*
 * Implements each file-transfer core operation as a coroutine that awaits the matching bridge call
 * and hands back its result unchanged. A caller's co_await therefore completes only when the
 * core's call does, and an exception from the bridge reaches that caller. Arguments are taken by
 * value, so each coroutine frame owns its copies across the suspension. No state is kept between
 * calls; sessionId and actId pass through untouched.
 */
#include "bridge_file_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QCoro::Task<QString> BridgeFileCorePort::mainGetHomeDir()
{
    co_return co_await coreBind().mainGetHomeDir();
}

QCoro::Task<QString> BridgeFileCorePort::sessionGetPeerOption(QUuid sessionId, QString name)
{
    co_return co_await coreBind().sessionGetPeerOption(sessionId, name);
}

QCoro::Task<> BridgeFileCorePort::sessionPeerOption(QUuid sessionId, QString name, QString value)
{
    co_await coreBind().sessionPeerOption(sessionId, name, value);
}

// Despite the Sync name this is awaited like the rest; the string result is returned as the core
// produced it.
QCoro::Task<QString> BridgeFileCorePort::sessionReadLocalDirSync(QUuid sessionId, QString path, bool showHidden)
{
    co_return co_await coreBind().sessionReadLocalDirSync(sessionId, path, showHidden);
}

// Only completion is awaited; no value comes back to the caller from this call.
QCoro::Task<> BridgeFileCorePort::sessionReadRemoteDir(QUuid sessionId, QString path, bool includeHidden)
{
    co_await coreBind().sessionReadRemoteDir(sessionId, path, includeHidden);
}

QCoro::Task<> BridgeFileCorePort::sessionSendFiles(QUuid sessionId, int actId, QString path, QString to, bool includeHidden, bool isRemote)
{
    co_await coreBind().sessionSendFiles(sessionId, actId, path, to, includeHidden, isRemote);
}

// Same arguments as sessionSendFiles, in the same positions, with fileNum added between to and
// includeHidden.
QCoro::Task<> BridgeFileCorePort::sessionAddJob(QUuid sessionId, int actId, QString path, QString to, int fileNum, bool includeHidden, bool isRemote)
{
    co_await coreBind().sessionAddJob(sessionId, actId, path, to, fileNum, includeHidden, isRemote);
}

QCoro::Task<> BridgeFileCorePort::sessionCancelJob(QUuid sessionId, int actId)
{
    co_await coreBind().sessionCancelJob(sessionId, actId);
}

QCoro::Task<> BridgeFileCorePort::sessionResumeJob(QUuid sessionId, int actId, bool isRemote)
{
    co_await coreBind().sessionResumeJob(sessionId, actId, isRemote);
}

QCoro::Task<> BridgeFileCorePort::sessionCreateDir(QUuid sessionId, int actId, QString path, bool isRemote)
{
    co_await coreBind().sessionCreateDir(sessionId, actId, path, isRemote);
}

// Three bools in a row: swapping needOverride, remember or isUpload compiles silently, so keep
// this order matched to the bridge's.
QCoro::Task<> BridgeFileCorePort::sessionSetConfirmOverrideFile(QUuid sessionId, int actId, int fileNum, bool needOverride, bool remember, bool isUpload)
{
    co_await coreBind().sessionSetConfirmOverrideFile(sessionId, actId, fileNum, needOverride, remember, isUpload);
}
