#pragma once

#include "input_session_port.h"

#include <memory>

class FFI;

// InputSessionPort over the session's own models, reached through the FFI
// that owns the input model; a gone FFI is a closed session.
class FfiInputSessionPort : public InputSessionPort {
public:
    explicit FfiInputSessionPort(std::weak_ptr<FFI> parent) :
        parent_(std::move(parent)) { }

    bool isOpen() const override;
    QString peerId() const override;
    QString peerPlatform() const override;
    bool keyboardPerm() const override;
    InputCanvas canvas() const override;
    void moveDesktopMouse(double x, double y) override;
    bool isPeerControlProtected() const override;
    bool hasMouseControl() const override;
    void setHasMouseControl(bool on) override;

private:
    std::weak_ptr<FFI> parent_;
};
