#pragma once

#include <QString>

// The buttons other views press by name (toolbar, touch gestures).
enum class MouseButtons {
    left,
    right,
    wheel
};

inline QString mouseButtonsName(MouseButtons button)
{
    switch (button) {
    case MouseButtons::left:
        return QStringLiteral("left");
    case MouseButtons::right:
        return QStringLiteral("right");
    case MouseButtons::wheel:
        return QStringLiteral("wheel");
    }
    return {};
}
