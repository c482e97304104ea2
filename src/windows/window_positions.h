#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "last_window_position.h"
#include "window_services.h"

// Saves and restores the frames of the instance's windows as UI options in
// the core: one record per window kind, and for remote-desktop windows one
// per peer they showed.
class WindowPositions {
public:
    explicit WindowPositions(WindowServices services) :
        s_(std::move(services)) { }

    QCoro::Task<> save(WindowType type, std::optional<int> windowId = std::nullopt);
    // True only after a frame was applied to the main window.
    QCoro::Task<bool> restore(WindowType type, std::optional<int> windowId = std::nullopt,
                              std::optional<QString> peerId = std::nullopt);

    // Delay before a restored window goes full screen or maximised, so that
    // it has taken its frame first.
    static constexpr int kStateDelayMs = 300;

private:
    WindowServices s_;
};
