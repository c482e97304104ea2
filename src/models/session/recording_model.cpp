/*
 * Drives a session's screen recording through RecordingCorePort and reports its state with
 * changed(). The session is read on demand from a SessionSource, which the FFI constructor builds
 * from a weak pointer. toggle awaits the core's status call and rolls back when that call fails.
 * Follow-up calls, display switches and closing are sent without waiting, through unawaited and
 * runDetached.
 */
#include "recording_model.h"

#include "canvas_model.h"
#include "detached_task.h"
#include "ffi.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace {

// A call the model does not wait for: its failure is only logged.
QCoro::Task<> unawaited(std::shared_ptr<RecordingCorePort> core, QCoro::Task<> call, const char* what)
{
    // Only std::exception failures are caught and logged here.
    try {
        co_await std::move(call);
    } catch (const std::exception& e) {
        qDebug() << what << e.what();
    }
    (void)core; // kept alive until the call ends
}

} // namespace

RecordingModel::RecordingModel(SessionSource session, std::shared_ptr<RecordingCorePort> core, QObject* parent) :
    QObject(parent), session_(std::move(session)), core_(std::move(core))
{
}

RecordingModel::RecordingModel(std::weak_ptr<FFI> parent, std::shared_ptr<RecordingCorePort> core) :
    RecordingModel(
        [parent]() -> std::optional<Session> {
            // Once the FFI is gone, the source returns none, so every action returns without
            // calling the core.
            const auto ffi = parent.lock();
            if (!ffi)
                return std::nullopt;
            // Both sizes stay 0 when there is no canvas model.
            Session s {ffi->sessionId, 0, 0};
            if (ffi->canvasModel) {
                s.displayWidth = ffi->canvasModel->getDisplayWidth();
                s.displayHeight = ffi->canvasModel->getDisplayHeight();
            }
            return s;
        },
        std::move(core))
{
}

RecordingModel::~RecordingModel() = default;

QCoro::Task<> RecordingModel::toggle()
{
    // Without a session or a port, nothing changes and nothing is sent.
    const std::optional<Session> session = session_ ? session_() : std::nullopt;
    if (!session || !core_)
        co_return;
    // The flip and changed() happen before the core answers, so the toolbar updates at once.
    const bool target = !recording_;
    recording_ = target;
    emit changed();

    // The local port copy keeps the core alive across the await, and the QPointer tells whether
    // the model outlived it.
    const auto core = core_;
    QPointer<RecordingModel> self(this);
    bool accepted = true;
    try {
        co_await core->sessionRecordStatus(session->id, target);
    } catch (const std::exception& e) {
        qDebug() << "sessionRecordStatus:" << e.what();
        accepted = false;
    }
    if (!self)
        co_return;
    if (!accepted) {
        // Unless another toggle changed it meanwhile.
        if (recording_ == target) {
            recording_ = !target;
            emit changed();
        }
        co_return;
    }
    // After an accepted start, the session is refreshed. After an accepted stop, screen recording
    // is ended with a size of 0 x 0.
    if (target)
        runDetached(unawaited(core, core->sessionRefresh(session->id), "sessionRefresh:"), "sessionRefresh");
    else
        runDetached(unawaited(core, core->sessionRecordScreen(session->id, false, 0, 0), "sessionRecordScreen:"),
                    "sessionRecordScreen");
}

void RecordingModel::onSwitchDisplay()
{
    if (!recording_ || !core_)
        return;
    const std::optional<Session> session = session_ ? session_() : std::nullopt;
    if (!session)
        return;
    // Only a running recording is restarted, using the session's current display width and height.
    runDetached(unawaited(core_, core_->sessionRecordScreen(session->id, true, session->displayWidth, session->displayHeight),
                          "sessionRecordScreen:"),
                "sessionRecordScreen");
}

void RecordingModel::onClose()
{
    const std::optional<Session> session = session_ ? session_() : std::nullopt;
    if (!session || !core_)
        return;
    // Recording is cleared without emitting changed(), and the stop is sent even when no recording
    // runs.
    recording_ = false;
    runDetached(unawaited(core_, core_->sessionRecordScreen(session->id, false, 0, 0), "sessionRecordScreen:"),
                "sessionRecordScreen");
}
