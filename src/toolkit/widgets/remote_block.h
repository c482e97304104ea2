#pragma once

#include "observable.h"
#include "remote_mouse_time_port.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Keeps a peer that drives this computer's mouse from operating a panel:
// when the pointer enters right after the core saw remote mouse input, a
// half-black layer covers the child and takes the pointer input until the
// pointer leaves. `mouse` is the core's measure of that input; without
// one nothing is blocked.
class RemoteBlock : public QWidget {
public:
    using Use = std::function<QCoro::Task<bool>()>;
    RemoteBlock(QWidget* child, std::shared_ptr<RemoteMouseTimePort> mouse, Use use = {}, QWidget* parent = nullptr);

    rx::RxBool blocked {false};
    // The decision once the mouse time is known: block when the pointer
    // entered less than 120 ms after the last remote mouse input. A time
    // that is not a number leaves the flag as it was.
    static std::optional<bool> decide(double enteredAtMs, double mouseTimeMs);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> check();

    QWidget* child_;
    QWidget* cover_;
    std::shared_ptr<RemoteMouseTimePort> mouse_;
    Use use_;
    rx::Subscription<bool> sub_;
};
