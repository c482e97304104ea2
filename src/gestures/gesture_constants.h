#pragma once

// Distances in logical pixels, times in milliseconds.
namespace GestureConstants {

// How far a touch may wander and still be a tap.
inline constexpr double touchSlop = 18;
// How far a one-finger drag goes before it is a pan.
inline constexpr double panSlop = 36;
// How much two fingers' span changes before it is a pinch.
inline constexpr double scaleSlop = 18;
// A tap's down is reported this long after the touch if nothing else
// took it first.
inline constexpr int tapDeadlineMs = 100;
// The second tap of a double tap: how far from the first, how soon after
// the first was lifted, and not sooner than this after the first touch.
inline constexpr double doubleTapSlop = 100;
inline constexpr int doubleTapTimeoutMs = 300;
inline constexpr int doubleTapMinTimeMs = 40;
// A touch held this long in one place is a long press.
inline constexpr int longPressTimeoutMs = 500;
// Changes between one, two and three fingers wait this long.
inline constexpr int touchStateDebounceMs = 200;

} // namespace GestureConstants
