#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

// The core operations the home page uses itself. Each fails by throwing,
// as the bridge does; tests bind a recording fake.
class HomeCorePort {
public:
    virtual ~HomeCorePort() = default;
    virtual QCoro::Task<QString> mainGetOption(QString key) = 0;
    virtual QCoro::Task<> mainSetOption(QString key, QString value) = 0;
    virtual QCoro::Task<> mainSetUserDefaultOption(QString key, QString value) = 0;
    virtual QCoro::Task<QString> mainDefaultVideoSaveDirectory() = 0;
    virtual QCoro::Task<> sessionSetScrollStyle(QUuid sessionId) = 0;
    // Creates the folder with its parents; false when that failed.
    virtual bool makeFolder(const QString& path) = 0;
    virtual bool folderExists(const QString& path) = 0;
};
