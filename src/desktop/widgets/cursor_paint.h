#pragma once

#include <QPainter>

class FFI;

// Draws the peer's cursor over the picture, for when the UI rather than
// the system shows it: at the picture's scale when `zoomCursor` or the
// "original" style asks for it, else at its own pixel size.
class CursorPaint {
public:
    static void paint(QPainter& painter, const FFI& ffi, bool zoomCursor);
};
