#pragma once

// What a continuous touch gesture is taken for, by its number of fingers.
enum class GestureState {
    none,
    oneFingerPan,
    twoFingerScale,
    threeFingerVerticalDrag
};
