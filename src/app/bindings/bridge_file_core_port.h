/*
 * Declares the bridge-backed FileCorePort, whose every override is a coroutine over the bridge;
 * string and id arguments are by value so each coroutine keeps them alive while suspended.
 */
#pragma once

#include "file_core_port.h"

// FileCorePort over the instance's bridge.
class BridgeFileCorePort : public FileCorePort {
public:
    QCoro::Task<QString> mainGetHomeDir() override;
    QCoro::Task<QString> sessionGetPeerOption(QUuid sessionId, QString name) override;
    QCoro::Task<> sessionPeerOption(QUuid sessionId, QString name, QString value) override;
    // Returns a task like the others, although named Sync.
    QCoro::Task<QString> sessionReadLocalDirSync(QUuid sessionId, QString path, bool showHidden) override;
    QCoro::Task<> sessionReadRemoteDir(QUuid sessionId, QString path, bool includeHidden) override;
    // The two trailing bools, includeHidden then isRemote, recur in the job calls below in this
    // order.
    QCoro::Task<> sessionSendFiles(QUuid sessionId, int actId, QString path, QString to, bool includeHidden, bool isRemote) override;
    QCoro::Task<> sessionAddJob(QUuid sessionId, int actId, QString path, QString to, int fileNum, bool includeHidden, bool isRemote) override;
    QCoro::Task<> sessionCancelJob(QUuid sessionId, int actId) override;
    QCoro::Task<> sessionResumeJob(QUuid sessionId, int actId, bool isRemote) override;
    QCoro::Task<> sessionCreateDir(QUuid sessionId, int actId, QString path, bool isRemote) override;
    // isUpload here plays the side-of-transfer role that isRemote plays in the other calls.
    QCoro::Task<> sessionSetConfirmOverrideFile(QUuid sessionId, int actId, int fileNum, bool needOverride, bool remember, bool isUpload) override;
};
