#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Where the instance's theme preference is kept and passed on: the core's
// local option "theme" and the core's "theme" event to the other instances.
class ThemeCorePort {
public:
    virtual ~ThemeCorePort() = default;
    // The stored preference: "light", "dark", or empty for the system's.
    virtual QString storedTheme() = 0;
    virtual QCoro::Task<> storeTheme(QString stored) = 0;
    // Tells the other instances the mode ("system", "light" or "dark").
    virtual QCoro::Task<> changeTheme(QString mode) = 0;
};
