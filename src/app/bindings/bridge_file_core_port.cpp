#include "bridge_file_core_port.h"

#include "platform_ffi.h"

namespace {

BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}

} // namespace

QCoro::Task<QString> BridgeFileCorePort::mainGetHomeDir()
{
    co_return co_await bind().mainGetHomeDir();
}

QCoro::Task<QString> BridgeFileCorePort::sessionGetPeerOption(QUuid sessionId, QString name)
{
    co_return co_await bind().sessionGetPeerOption(sessionId, name);
}

QCoro::Task<> BridgeFileCorePort::sessionPeerOption(QUuid sessionId, QString name, QString value)
{
    co_await bind().sessionPeerOption(sessionId, name, value);
}

QCoro::Task<QString> BridgeFileCorePort::sessionReadLocalDirSync(QUuid sessionId, QString path, bool showHidden)
{
    co_return co_await bind().sessionReadLocalDirSync(sessionId, path, showHidden);
}

QCoro::Task<> BridgeFileCorePort::sessionReadRemoteDir(QUuid sessionId, QString path, bool includeHidden)
{
    co_await bind().sessionReadRemoteDir(sessionId, path, includeHidden);
}

QCoro::Task<> BridgeFileCorePort::sessionSendFiles(QUuid sessionId, int actId, QString path, QString to, bool includeHidden, bool isRemote)
{
    co_await bind().sessionSendFiles(sessionId, actId, path, to, includeHidden, isRemote);
}

QCoro::Task<> BridgeFileCorePort::sessionAddJob(QUuid sessionId, int actId, QString path, QString to, int fileNum, bool includeHidden, bool isRemote)
{
    co_await bind().sessionAddJob(sessionId, actId, path, to, fileNum, includeHidden, isRemote);
}

QCoro::Task<> BridgeFileCorePort::sessionCancelJob(QUuid sessionId, int actId)
{
    co_await bind().sessionCancelJob(sessionId, actId);
}

QCoro::Task<> BridgeFileCorePort::sessionResumeJob(QUuid sessionId, int actId, bool isRemote)
{
    co_await bind().sessionResumeJob(sessionId, actId, isRemote);
}

QCoro::Task<> BridgeFileCorePort::sessionCreateDir(QUuid sessionId, int actId, QString path, bool isRemote)
{
    co_await bind().sessionCreateDir(sessionId, actId, path, isRemote);
}

QCoro::Task<> BridgeFileCorePort::sessionSetConfirmOverrideFile(QUuid sessionId, int actId, int fileNum, bool needOverride, bool remember, bool isUpload)
{
    co_await bind().sessionSetConfirmOverrideFile(sessionId, actId, fileNum, needOverride, remember, isUpload);
}
