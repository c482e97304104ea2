/*
 * Forwards touch gestures to the session's input and cursor models. Each command goes through
 * open(), which yields the FFI only while it exists and is not closed, so commands to a closed or
 * gone session are dropped without notice.
 */
#include "ffi_touch_input_sink.h"

#include "ffi.h"

std::shared_ptr<FFI> FfiTouchInputSink::open() const
{
    auto p = ffi_.lock();
    // A living FFI that reports itself closed counts as no session.
    return p && !p->isClosed() ? p : nullptr;
}

bool FfiTouchInputSink::sessionOpen() const
{
    return open() != nullptr;
}

QString FfiTouchInputSink::peerPlatform() const
{
    // Plain lock rather than open(): the platform is still answered for a closed session, and
    // empty only once the FFI is gone.
    const auto p = ffi_.lock();
    return p ? p->ffiModel->pi.platform : QString();
}

void FfiTouchInputSink::tap(MouseButtons button)
{
    if (const auto p = open())
        p->inputModel->tap(button);
}

void FfiTouchInputSink::tapDown(MouseButtons button)
{
    if (const auto p = open())
        p->inputModel->tapDown(button);
}

void FfiTouchInputSink::tapUp(MouseButtons button)
{
    if (const auto p = open())
        p->inputModel->tapUp(button);
}

void FfiTouchInputSink::sendMouse(const QString& type, MouseButtons button)
{
    if (const auto p = open())
        p->inputModel->sendMouse(type, button);
}

void FfiTouchInputSink::moveMouse(double x, double y)
{
    if (const auto p = open())
        p->inputModel->moveMouse(x, y);
}

void FfiTouchInputSink::scroll(int y)
{
    if (const auto p = open())
        p->inputModel->scroll(y);
}

void FfiTouchInputSink::sendPointer(const PointerEventToCore& event)
{
    if (const auto p = open())
        p->inputModel->sendPointer(event);
}

void FfiTouchInputSink::moveCursor(double x, double y)
{
    // Cursor moves go to the cursor model, not the input model.
    if (const auto p = open())
        p->cursorModel->move(x, y);
}

void FfiTouchInputSink::panCursor(double dx, double dy)
{
    // Takes deltas, handed on to updatePan unchanged.
    if (const auto p = open())
        p->cursorModel->updatePan(dx, dy);
}
