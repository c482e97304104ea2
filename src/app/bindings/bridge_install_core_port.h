/*
 * Declares the install port: two plain getters and three coroutines, each mapped to the bridge
 * call of the same name.
 */
#pragma once

#include "install_core_port.h"

// InstallCorePort over the instance's bridge.
class BridgeInstallCorePort : public InstallCorePort {
public:
    QString installInstallPath() override;
    bool installShowRunWithoutInstall() override;
    QCoro::Task<> installInstallMe(QString options, QString path) override;
    QCoro::Task<> installRunWithoutInstall() override;
    QCoro::Task<QString> mainGetAppName() override;
};
