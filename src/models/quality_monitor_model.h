#pragma once

#include "platform_ffi.h"

// The quality figures of a session (speed, frame rate, delay). A thin
// start that the quality monitor work fills in.
class QualityMonitorModel {
public:
    virtual ~QualityMonitorModel() = default;
    virtual void updateQualityStatus(const EventMap& event) { (void)event; }
};
