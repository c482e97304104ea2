#pragma once

#include "observable.h"

#include <qcoro/qcorotask.h>

#include <memory>

class RemoteCorePort;

// The one toolbar visibility and pin flag of a remote-desktop window,
// shared by all its tabs. The pin is kept in the local UI option
// "remoteMenubarState" as {"pin": bool}; the visibility starts from the
// user-default option "collapse_toolbar".
class ToolbarState {
public:
    explicit ToolbarState(std::shared_ptr<RemoteCorePort> core);

    rx::RxBool show {true};
    rx::RxBool pin {false};

    void setShow(bool v) { show.set(v); }
    void switchShow() { show.set(!show()); }
    // Back to the default visibility ("collapse_toolbar" is not "Y").
    void resetShow();
    bool defaultShow() const;
    QCoro::Task<> save();

private:
    std::shared_ptr<RemoteCorePort> core_;
};
