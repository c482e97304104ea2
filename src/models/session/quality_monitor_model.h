#pragma once

#include "platform_ffi.h"
#include "quality_monitor_data.h"

#include <QObject>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>

class QualityCorePort;

// Whether a session's connection-quality panel is shown and the figures it
// shows; views rebuild on changed().
class QualityMonitorModel : public QObject {
    Q_OBJECT
public:
    explicit QualityMonitorModel(std::shared_ptr<QualityCorePort> core = nullptr, QObject* parent = nullptr);
    ~QualityMonitorModel() override;

    bool show() const { return show_; }
    const QualityMonitorData& data() const { return data_; }

    // Re-reads the session toggle; notifies only when show changed.
    QCoro::Task<> checkShowQualityMonitor(QUuid sessionId);
    // An "update_quality_status" event: each figure that comes as a
    // non-empty text replaces the last one; a key that is missing or no
    // text ends the update there, without notifying.
    virtual void updateQualityStatus(const EventMap& event);

signals:
    void changed();

private:
    std::shared_ptr<QualityCorePort> core_;
    bool show_ = false;
    QualityMonitorData data_;
};
