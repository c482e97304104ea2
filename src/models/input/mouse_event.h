#pragma once

#include <QString>

// A pointer event as the mouse messages see it: the button bits it names and
// "mousedown", "mouseup" or "mousemove".
struct MouseEvent {
    int buttons = 0;
    QString type;
    bool operator==(const MouseEvent&) const = default;
};
