#include "connecting_loading.h"

#include "ffi.h"
#include "session_dialogs.h"

#include <utility>

ConnectingLoading::ConnectingLoading(std::shared_ptr<FFI> session, std::shared_ptr<SessionDialogs> dialogs,
                                     std::function<void()> onCancel) :
    session_(std::move(session)),
    dialogs_(std::move(dialogs)),
    onCancel_(std::move(onCancel))
{
}

void ConnectingLoading::follow()
{
    if (following_ || !session_ || !session_->ffiModel)
        return;
    following_ = true;
    phaseSub_ = session_->ffiModel->onPhase([this](SessionPhase phase) { apply(phase); });
    apply(session_->ffiModel->phase());
}

void ConnectingLoading::apply(SessionPhase phase)
{
    if (!dialogs_)
        return;
    if (phase == SessionPhase::Connecting) {
        if (!tag_)
            tag_ = dialogs_->showLoading(QStringLiteral("Connecting..."), onCancel_);
        return;
    }
    // Past connecting (the peer's information is in, or the session ended):
    // the dialog goes, if something else has not closed it already.
    if (const std::optional<QString> tag = std::exchange(tag_, std::nullopt))
        dialogs_->dismissByTag(*tag);
}
