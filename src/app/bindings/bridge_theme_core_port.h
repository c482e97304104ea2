#pragma once

#include "theme_core_port.h"

// The theme preference in the core's local options, over the instance's
// bridge.
class BridgeThemeCorePort : public ThemeCorePort {
public:
    QString storedTheme() override;
    QCoro::Task<> storeTheme(QString stored) override;
    QCoro::Task<> changeTheme(QString mode) override;
};
