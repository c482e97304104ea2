#pragma once

#include "gesture_point.h"

enum class PointerDeviceKind {
    touch,
    mouse,
    stylus,
    unknown
};

enum class PointerPhase {
    down,
    move,
    up,
    // The point vanished (the system took it away, or its events made no
    // sense): whatever it was part of is abandoned.
    cancel
};

// The primary button bit; a touching finger always carries it.
inline constexpr int primaryButton = 1;

// One pointer's event as the recognisers see it.
struct GesturePointerEvent {
    int pointer = 0;
    PointerPhase phase = PointerPhase::down;
    PointerDeviceKind kind = PointerDeviceKind::touch;
    int buttons = primaryButton;
    // On the screen, and in the region's own coordinates.
    GesturePoint position;
    GesturePoint localPosition;
    // Since this pointer's previous event; the host fills it in.
    GesturePoint delta;
};
