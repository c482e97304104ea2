#pragma once

#include <memory>

class FFI;

// Screen recording of a session; filled by the recording work.
class RecordingModel {
public:
    explicit RecordingModel(std::weak_ptr<FFI> parent) :
        parent_(std::move(parent)) { }
    virtual ~RecordingModel() = default;
    // The shown display changed.
    virtual void onSwitchDisplay() { }

protected:
    std::weak_ptr<FFI> parent_;
};
