/*
 * Draws the peer's cursor image on the canvas, using the predefined default cursor, centred on its
 * middle, when the model holds no image. It works out the canvas offset and subtracts the display
 * origin and hotspot. It then paints either at the canvas scale or at scale 1 with the position
 * already multiplied out.
 */
#include "cursor_paint.h"

#include "ffi.h"
#include "image_painter.h"
#include "predefined_cursor.h"

void CursorPaint::paint(QPainter& painter, const FFI& ffi, bool zoomCursor)
{
    const CursorModel& cursor = *ffi.cursorModel;
    const CanvasModel& canvas = *ffi.canvasModel;
    const PredefinedCursor& fallback = PredefinedCursor::preDefaultCursor();
    const QImage* picture = cursor.image().isNull() ? &fallback.image : &cursor.image();
    double hx = cursor.hotX();
    double hy = cursor.hotY();
    if (cursor.image().isNull()) {
        hx = fallback.image.width() / 2.0;
        hy = fallback.image.height() / 2.0;
    }
    const double s = canvas.scale();
    const bool original = canvas.currentViewStyle().style == QLatin1String("original");
    double cx = canvas.x();
    double cy = canvas.y();
    if (original && canvas.scrollStyle() == ScrollStyle::scrollbar) {
        // In the "original" style with scrollbars the offset comes from the scroll fractions
        // instead: a display 1920 wide at scale 0.5 scrolled to 0.25 gives cx = -240.
        cx = -(canvas.getDisplayWidth() * s) * canvas.scrollX();
        cy = -(canvas.getDisplayHeight() * s) * canvas.scrollY();
    }
    const double x = cursor.x() - cursor.displayOriginX() - hx;
    const double y = cursor.y() - cursor.displayOriginY() - hy;
    if (zoomCursor || original)
        ImagePainter {picture, x + cx / s, y + cy / s, s}.paint(painter);
    else
        ImagePainter {picture, x * s + cx, y * s + cy, 1.0}.paint(painter);
}
