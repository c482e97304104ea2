#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

// The core operations of a file-transfer session, as the file model calls
// them; bound to the bridge at the root, recorded by fakes in tests. Every
// failure is thrown.
class FileCorePort {
public:
    virtual ~FileCorePort() = default;
    virtual QCoro::Task<QString> mainGetHomeDir() = 0;
    virtual QCoro::Task<QString> sessionGetPeerOption(QUuid sessionId, QString name) = 0;
    virtual QCoro::Task<> sessionPeerOption(QUuid sessionId, QString name, QString value) = 0;
    virtual QCoro::Task<QString> sessionReadLocalDirSync(QUuid sessionId, QString path, bool showHidden) = 0;
    virtual QCoro::Task<> sessionReadRemoteDir(QUuid sessionId, QString path, bool includeHidden) = 0;
    virtual QCoro::Task<> sessionSendFiles(QUuid sessionId, int actId, QString path, QString to, bool includeHidden, bool isRemote) = 0;
    virtual QCoro::Task<> sessionAddJob(QUuid sessionId, int actId, QString path, QString to, int fileNum, bool includeHidden, bool isRemote) = 0;
    virtual QCoro::Task<> sessionCancelJob(QUuid sessionId, int actId) = 0;
    virtual QCoro::Task<> sessionResumeJob(QUuid sessionId, int actId, bool isRemote) = 0;
    virtual QCoro::Task<> sessionCreateDir(QUuid sessionId, int actId, QString path, bool isRemote) = 0;
    virtual QCoro::Task<> sessionSetConfirmOverrideFile(QUuid sessionId, int actId, int fileNum, bool needOverride, bool remember, bool isUpload) = 0;
};
