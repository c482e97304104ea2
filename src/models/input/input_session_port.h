#pragma once

#include "display.h"
#include "scroll_style.h"

#include <QSizeF>
#include <QString>

// Where the session's picture is, as the pointer mapping needs it: the
// canvas's offset, scale, view size and scroll state, the margins between
// the window's edge and the view, and the current display.
struct InputCanvas {
    double x = 0;
    double y = 0;
    double scale = 1;
    QSizeF size {0, 0};
    ScrollStyle scrollStyle = ScrollStyle::scrollauto;
    double scrollX = 0;
    double scrollY = 0;
    double leftToEdge = 0;
    double topToEdge = 0;
    // The display rectangle in remote desktop coordinates.
    Display display;
};

// What the input model reads of its session's other models and the one
// thing it sets there (the cursor's mouse-control flag).
class InputSessionPort {
public:
    virtual ~InputSessionPort() = default;
    // False once the session closed (or its models are gone): its input is
    // dropped.
    virtual bool isOpen() const = 0;
    virtual QString peerId() const = 0;
    // The peer's platform text ("Linux", "Android", ...).
    virtual QString peerPlatform() const = 0;
    // The keyboard permission the peer granted.
    virtual bool keyboardPerm() const = 0;
    virtual InputCanvas canvas() const = 0;
    // Lets the canvas pan an oversized picture towards the pointer.
    virtual void moveDesktopMouse(double x, double y) = 0;
    // True within 1000 ms after the peer's own user moved the cursor.
    virtual bool isPeerControlProtected() const = 0;
    virtual bool hasMouseControl() const = 0;
    virtual void setHasMouseControl(bool on) = 0;
};
