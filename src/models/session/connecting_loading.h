#pragma once

#include "observable.h"
#include "session_phase.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FFI;
class SessionDialogs;

// The "Connecting..." loading dialog of a page that shows one session. From
// `follow` on (the page calls it once its first frame is drawn) the dialog
// is up while the session's phase is Connecting and goes as soon as the
// phase moves on, whatever closed the session's dialogs in between. The
// handling of the peer's information closes the session's dialogs before
// it asks the core for more and marks the information received only
// after; a page that looked once could show the dialog inside that wait,
// and nothing would close it again.
class ConnectingLoading {
public:
    // `onCancel` runs when the dialog's Cancel was pressed, after the
    // session's dialogs were closed.
    ConnectingLoading(std::shared_ptr<FFI> session, std::shared_ptr<SessionDialogs> dialogs, std::function<void()> onCancel);
    ConnectingLoading(const ConnectingLoading&) = delete;
    ConnectingLoading& operator=(const ConnectingLoading&) = delete;

    // Shows the dialog now if the session is connecting, and follows the
    // phase from here on; a second call changes nothing.
    void follow();

private:
    void apply(SessionPhase phase);

    std::shared_ptr<FFI> session_;
    std::shared_ptr<SessionDialogs> dialogs_;
    std::function<void()> onCancel_;
    // Ends before the session it listens to is let go.
    rx::Subscription<SessionPhase> phaseSub_;
    bool following_ = false;
    // The tag of the dialog this showed, until the phase moves on.
    std::optional<QString> tag_;
};
