#pragma once

#include <QString>

// One control a plugin offers at a UI location; its key names it within
// the plugin and location.
struct UiType {
    virtual ~UiType() = default;
    QString key;
    QString text;
    QString tooltip;
    QString action;
};
