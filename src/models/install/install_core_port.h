#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The core operations of the installer page. Each fails by throwing, as
// the bridge does; tests bind a recording fake.
class InstallCorePort {
public:
    virtual ~InstallCorePort() = default;
    // The core's default installation folder.
    virtual QString installInstallPath() = 0;
    virtual bool installShowRunWithoutInstall() = 0;
    virtual QCoro::Task<> installInstallMe(QString options, QString path) = 0;
    virtual QCoro::Task<> installRunWithoutInstall() = 0;
    virtual QCoro::Task<QString> mainGetAppName() = 0;
};
