#pragma once

#include "modifier_keys.h"

#include <QPoint>
#include <QString>

#include <variant>

// A touch or zoom message for the core: {"k": kind, "v": {"t": type,
// "v": value}}, the value a number ("scale") or a point.
class PointerEventToCore {
public:
    PointerEventToCore(QString kind, QString type, std::variant<int, QPoint> value);

    // Without blanks; the set modifier flags follow "v" at the top level.
    QString toJson(const ModifierKeys& modifiers = {}) const;

private:
    QString kind_;
    QString type_;
    std::variant<int, QPoint> value_;
};
