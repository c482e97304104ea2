#pragma once

#include "touch_input_sink.h"

#include <memory>

class FFI;

// Touch gestures to a session: its input model's sends and its cursor
// model's moves. Once the FFI is gone or closed nothing is sent.
class FfiTouchInputSink : public TouchInputSink {
public:
    explicit FfiTouchInputSink(std::weak_ptr<FFI> ffi) :
        ffi_(std::move(ffi)) { }

    bool sessionOpen() const override;
    QString peerPlatform() const override;
    void tap(MouseButtons button) override;
    void tapDown(MouseButtons button) override;
    void tapUp(MouseButtons button) override;
    void sendMouse(const QString& type, MouseButtons button) override;
    void moveMouse(double x, double y) override;
    void scroll(int y) override;
    void sendPointer(const PointerEventToCore& event) override;
    void moveCursor(double x, double y) override;
    void panCursor(double dx, double dy) override;

private:
    std::shared_ptr<FFI> open() const;

    std::weak_ptr<FFI> ffi_;
};
