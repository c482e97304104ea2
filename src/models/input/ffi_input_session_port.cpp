/*
 * Answers the input model's questions about its session by locking the weak FFI on each call.
 * While the FFI is gone, queries give empty or false answers, except hasMouseControl, and commands
 * do nothing. Only isOpen also checks whether the session is closed; the other members still
 * answer for a closed but living FFI.
 */
#include "ffi_input_session_port.h"

#include "ffi.h"

bool FfiInputSessionPort::isOpen() const
{
    const auto p = parent_.lock();
    return p && !p->isClosed();
}

QString FfiInputSessionPort::peerId() const
{
    const auto p = parent_.lock();
    return p ? p->id : QString();
}

QString FfiInputSessionPort::peerPlatform() const
{
    const auto p = parent_.lock();
    return p ? p->ffiModel->pi.platform : QString();
}

bool FfiInputSessionPort::keyboardPerm() const
{
    const auto p = parent_.lock();
    return p && p->ffiModel->keyboard();
}

InputCanvas FfiInputSessionPort::canvas() const
{
    const auto p = parent_.lock();
    // A gone session gives a default-constructed canvas.
    if (!p)
        return {};
    const CanvasModel& c = *p->canvasModel;
    InputCanvas canvas;
    canvas.x = c.x();
    canvas.y = c.y();
    canvas.scale = c.scale();
    canvas.size = c.size();
    canvas.scrollStyle = c.scrollStyle();
    canvas.scrollX = c.scrollX();
    canvas.scrollY = c.scrollY();
    canvas.leftToEdge = c.leftToEdge();
    canvas.topToEdge = c.topToEdge();
    // The display comes from the FFI model, not the canvas model.
    canvas.display = p->ffiModel->activeDisplay;
    return canvas;
}

void FfiInputSessionPort::moveDesktopMouse(double x, double y)
{
    if (const auto p = parent_.lock())
        p->canvasModel->moveDesktopMouse(x, y);
}

bool FfiInputSessionPort::isPeerControlProtected() const
{
    const auto p = parent_.lock();
    return p && p->cursorModel->isPeerControlProtected();
}

bool FfiInputSessionPort::hasMouseControl() const
{
    const auto p = parent_.lock();
    // Unlike the other queries, a gone session counts as having mouse control.
    return !p || p->cursorModel->hasMouseControl();
}

void FfiInputSessionPort::setHasMouseControl(bool on)
{
    if (const auto p = parent_.lock())
        p->cursorModel->setHasMouseControl(on);
}
