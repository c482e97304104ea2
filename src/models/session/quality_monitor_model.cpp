/*
 * Holds whether a session's quality panel is shown and the last figures the core reported, and
 * emits changed() when either moves. checkShowQualityMonitor asks the quality core port for the
 * session toggle. It treats no port, no answer or a thrown error as hidden. updateQualityStatus
 * copies the event's text figures into the data record, each passed through outsideLine.
 */
#include "quality_monitor_model.h"

#include "outside_text.h"
#include "quality_core_port.h"

#include <QDebug>
#include <QPointer>

#include <array>
#include <exception>
#include <optional>

QualityMonitorModel::QualityMonitorModel(std::shared_ptr<QualityCorePort> core, QObject* parent) :
    QObject(parent), core_(std::move(core))
{
}

QualityMonitorModel::~QualityMonitorModel() = default;

QCoro::Task<> QualityMonitorModel::checkShowQualityMonitor(QUuid sessionId)
{
    std::optional<bool> answer;
    if (core_) {
        // The model may go while the core answers; the port stays with the task.
        const auto core = core_;
        // The QPointer shows whether the model was deleted during the await, so the task stops
        // before touching its members.
        QPointer<QualityMonitorModel> self(this);
        try {
            answer = co_await core->showQualityMonitor(sessionId);
        } catch (const std::exception& e) {
            qDebug() << "show-quality-monitor:" << e.what();
        }
        if (!self)
            co_return;
    }
    // A toggle that was never set counts as hidden.
    const bool show = answer.value_or(false);
    if (show == show_)
        co_return;
    show_ = show;
    emit changed();
}

void QualityMonitorModel::updateQualityStatus(const EventMap& event)
{
    // Each key is paired with a pointer to the member it fills, so one loop handles all five
    // figures.
    const std::array<std::pair<const char*, std::optional<QString> QualityMonitorData::*>, 5> keys {{
        {"speed", &QualityMonitorData::speed},
        {"fps", &QualityMonitorData::fps},
        {"delay", &QualityMonitorData::delay},
        {"target_bitrate", &QualityMonitorData::targetBitrate},
        {"codec_format", &QualityMonitorData::codecFormat},
    }};
    for (const auto& [key, field] : keys) {
        const auto it = event.constFind(QLatin1String(key));
        if (it == event.constEnd() || it->userType() != QMetaType::QString)
            return;
        // The panel lays out every figure at each report: one of millions
        // of characters froze the window for a minute.
        const QString value = it->toString();
        // An empty text keeps the previous figure: an event with "fps" as "" leaves the shown fps
        // unchanged.
        if (!value.isEmpty())
            data_.*field = outsideLine(value);
    }
    emit changed();
}
