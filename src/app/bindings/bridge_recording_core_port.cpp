/*
 * Serves the recording and the quality-monitor ports with one object, forwarding each call to the
 * bridge and adjusting only the screen size.
 */
#include "bridge_recording_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

#include <algorithm>

QCoro::Task<> BridgeRecordingCorePort::sessionRecordStatus(QUuid sessionId, bool status)
{
    co_await coreBind().sessionRecordStatus(sessionId, status);
}

QCoro::Task<> BridgeRecordingCorePort::sessionRefresh(QUuid sessionId)
{
    co_await coreBind().sessionRefresh(sessionId);
}

QCoro::Task<> BridgeRecordingCorePort::sessionRecordScreen(QUuid sessionId, bool start, int width, int height)
{
    // Negative sizes clamp to 0 before the unsigned conversion, so -1 becomes 0 rather than
    // wrapping to 2^64-1; 1920 stays 1920.
    const quint64 w = quint64(std::max(0, width));
    const quint64 h = quint64(std::max(0, height));
    co_await coreBind().sessionRecordScreen(sessionId, start, w, h);
}

QCoro::Task<std::optional<bool>> BridgeRecordingCorePort::showQualityMonitor(QUuid sessionId)
{
    // Reads the session's toggle option; an empty optional passes through unchanged.
    co_return co_await coreBind().sessionGetToggleOption(sessionId);
}
