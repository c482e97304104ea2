#pragma once

#include "gesture_details.h"
#include "primary_pointer_gesture_recognizer.h"

#include <functional>
#include <optional>

// A single tap of the primary button. Its down is reported once the
// pointer won its arena or rested for the tap deadline, whichever comes
// first; its up and the tap once it won and was lifted. A tap that loses
// after its down was reported is cancelled.
class TapGestureRecognizer : public PrimaryPointerGestureRecognizer {
public:
    explicit TapGestureRecognizer(GestureHost& host);

    std::function<void(const TapDownDetails&)> onTapDown;
    std::function<void(const TapUpDetails&)> onTapUp;
    std::function<void()> onTap;
    std::function<void()> onTapCancel;

    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;
    void dispose() override;

protected:
    bool isPointerAllowed(const GesturePointerEvent& down) const override;
    void addAllowedPointer(const GesturePointerEvent& down) override;
    void handlePrimaryPointer(const GesturePointerEvent& event) override;
    void didExceedDeadline() override { checkDown(); }
    void giveUp() override;

private:
    void checkDown();
    void checkUp();
    void cancel();
    void reset();

    std::optional<GesturePointerEvent> down_;
    std::optional<GesturePointerEvent> up_;
    bool sentTapDown_ = false;
    bool wonArena_ = false;
};
