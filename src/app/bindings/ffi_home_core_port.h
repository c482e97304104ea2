/*
 * Declares the home page port: five coroutines over the bridge and two synchronous folder helpers.
 */
#pragma once

#include "home_core_port.h"

// The home page's core operations over the instance's bridge.
class FfiHomeCorePort : public HomeCorePort {
public:
    QCoro::Task<QString> mainGetOption(QString key) override;
    QCoro::Task<> mainSetOption(QString key, QString value) override;
    QCoro::Task<> mainSetUserDefaultOption(QString key, QString value) override;
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override;
    QCoro::Task<> sessionSetScrollStyle(QUuid sessionId) override;
    bool makeFolder(const QString& path) override;
    bool folderExists(const QString& path) override;
};
