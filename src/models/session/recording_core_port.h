#pragma once

#include <QUuid>
#include <qcoro/qcorotask.h>

// The core's screen recording of a session, as the recording model asks
// for it.
class RecordingCorePort {
public:
    virtual ~RecordingCorePort() = default;
    virtual QCoro::Task<> sessionRecordStatus(QUuid sessionId, bool status) = 0;
    virtual QCoro::Task<> sessionRefresh(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionRecordScreen(QUuid sessionId, bool start, int width, int height) = 0;
};
