#pragma once

#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

// What the quality monitor asks of the core: the session toggle
// "show-quality-monitor" (none when it was never set).
class QualityCorePort {
public:
    virtual ~QualityCorePort() = default;
    virtual QCoro::Task<std::optional<bool>> showQualityMonitor(QUuid sessionId) = 0;
};
