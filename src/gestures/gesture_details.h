#pragma once

#include "gesture_pointer_event.h"

#include <optional>

// What the recognisers hand their callbacks.

struct TapDownDetails {
    GesturePoint globalPosition;
    GesturePoint localPosition;
    std::optional<PointerDeviceKind> kind;
};

struct TapUpDetails {
    GesturePoint globalPosition;
    GesturePoint localPosition;
    std::optional<PointerDeviceKind> kind;
};

struct DragStartDetails {
    GesturePoint globalPosition;
    GesturePoint localPosition;
    // None when the recogniser cannot tell (a scale made of several kinds).
    std::optional<PointerDeviceKind> kind;
};

struct DragUpdateDetails {
    GesturePoint delta;
    GesturePoint globalPosition;
    GesturePoint localPosition;
};

struct DragEndDetails {
    int pointerCount = 0;
};

struct ScaleStartDetails {
    GesturePoint focalPoint;
    GesturePoint localFocalPoint;
    int pointerCount = 0;
};

struct ScaleUpdateDetails {
    GesturePoint focalPoint;
    GesturePoint localFocalPoint;
    // The span against the span when this set of pointers began.
    double scale = 1;
    GesturePoint focalPointDelta;
    int pointerCount = 0;
};

struct ScaleEndDetails {
    int pointerCount = 0;
};
