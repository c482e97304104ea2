#pragma once

#include "quality_core_port.h"
#include "recording_core_port.h"

// The quality monitor's and the recording's core calls over the instance's bridge.
class BridgeRecordingCorePort : public RecordingCorePort, public QualityCorePort {
public:
    QCoro::Task<> sessionRecordStatus(QUuid sessionId, bool status) override;
    QCoro::Task<> sessionRefresh(QUuid sessionId) override;
    QCoro::Task<> sessionRecordScreen(QUuid sessionId, bool start, int width, int height) override;
    QCoro::Task<std::optional<bool>> showQualityMonitor(QUuid sessionId) override;
};
