/*
 * Turns the callbacks of six gesture recognisers on one host into left, right and wheel input on a
 * sink. The constructor wires each callback and registers every recogniser. Each frame is counted
 * for downs, handed to the host and then checked for a last lift. The handlers share `leftHeld_`,
 * `tapPending_`, `downs_` and `tapDownAt_`, so a left press made by one gesture can be let go by
 * another, or by the last finger's lift, and each press is let go once.
 */
#include "touch_gesture_model.h"

#include <QDebug>

#include <cmath>

namespace {

// Rounding of the focal points must not decide a wheel step.
constexpr double scrollEpsilon = 1e-9;

} // namespace

// The recognisers are handed `host_`, which is declared before them, so it is built by the time
// they take it.
TouchGestureModel::TouchGestureModel(std::shared_ptr<TouchInputSink> sink, std::shared_ptr<GestureClock> clock) :
    sink_(std::move(sink)),
    host_(std::move(clock)),
    tap_(host_),
    doubleTap_(host_),
    longPress_(host_),
    holdTapMove_(host_),
    doubleFinerTap_(host_),
    customTouch_(host_)
{
    // The host's debug lines go to `qDebug` as they are, without quotes.
    host_.setDebugSink([](const std::string& line) { qDebug().noquote() << QString::fromStdString(line); });

    tap_.onTapDown = [this](const TapDownDetails& d) { onTapDown(d); };
    tap_.onTapUp = [this](const TapUpDetails& d) { onTapUp(d); };
    // One tap is one click: its down and up already made it.
    tap_.onTap = [] {};
    tap_.onTapCancel = [this] { onTapCancel(); };
    doubleTap_.onDoubleTapDown = [this](const TapDownDetails& d) { onDoubleTapDown(d); };
    doubleTap_.onDoubleTap = [this] { onDoubleTap(); };
    longPress_.onLongPressDown = [this](const TapDownDetails& d) { onLongPressDown(d); };
    longPress_.onLongPress = [this] { onLongPress(); };
    longPress_.onLongPressUp = [this] { onLongPressUp(); };
    // A hold-drag start only records the device kind; nothing is sent.
    holdTapMove_.onHoldDragStart = [this](const DragStartDetails& d) { record(d.kind); };
    // They send nothing, but take a tap-then-hold away from the others.
    holdTapMove_.onHoldDragUpdate = [](const DragUpdateDetails&) {};
    holdTapMove_.onHoldDragEnd = [](const DragEndDetails&) {};
    doubleFinerTap_.onDoubleFinerTapDown = [this](const TapDownDetails& d) { record(d.kind); };
    doubleFinerTap_.onDoubleFinerTap = [this](const TapDownDetails& d) { onDoubleFinerTap(d); };
    customTouch_.onOneFingerPanStart = [this](const DragStartDetails& d) { onOneFingerPanStart(d); };
    customTouch_.onOneFingerPanUpdate = [this](const DragUpdateDetails& d) { onOneFingerPanUpdate(d); };
    customTouch_.onOneFingerPanEnd = [this](const DragEndDetails&) { onOneFingerPanEnd(); };
    // A pinch is measured from where it starts, not from where the last
    // one ended.
    customTouch_.onTwoFingerScaleStart = [this](const ScaleStartDetails&) { lastScale_ = 1; };
    customTouch_.onTwoFingerScaleUpdate = [this](const ScaleUpdateDetails& d) { onTwoFingerScaleUpdate(d); };
    customTouch_.onTwoFingerScaleEnd = [this](const ScaleEndDetails&) { onTwoFingerScaleEnd(); };
    customTouch_.onThreeFingerVerticalDragUpdate = [this](const DragUpdateDetails& d) { onThreeFingerVerticalDragUpdate(d); };

    // All six are added to the one host, so they compete for the same pointers.
    for (GestureRecognizer* r : std::initializer_list<GestureRecognizer*> {&tap_, &doubleTap_, &longPress_, &holdTapMove_, &doubleFinerTap_, &customTouch_})
        host_.addRecognizer(r);
}

TouchGestureModel::~TouchGestureModel()
{
    // Each recogniser is disposed in the destructor body, while `host_` and the other members
    // still exist.
    for (GestureRecognizer* r : std::initializer_list<GestureRecognizer*> {&tap_, &doubleTap_, &longPress_, &holdTapMove_, &doubleFinerTap_, &customTouch_})
        r->dispose();
}

void TouchGestureModel::dispatch(const GesturePointerEvent& event)
{
    // A single event is sent as a frame of one, so it gets the same down counting and lift check.
    dispatchFrame({event});
}

void TouchGestureModel::dispatchFrame(const std::vector<GesturePointerEvent>& events)
{
    // Set when any event of the frame is an up or a cancel, even if other fingers are still down.
    bool lifted = false;
    for (const GesturePointerEvent& e : events) {
        if (e.phase == PointerPhase::down)
            ++downs_;
        lifted = lifted || e.phase == PointerPhase::up || e.phase == PointerPhase::cancel;
    }
    // Downs are counted before the recognisers see them: a tap cancelled
    // by a new finger must see that finger.
    host_.dispatchFrame(events);
    afterEvents(lifted);
}

// A press still waiting for its tap's up is left alone; `onTapUp` or `onTapCancel` deals with it.
void TouchGestureModel::afterEvents(bool lifted)
{
    // The last finger is off: a button that no gesture is going to let go
    // any more is let go now.
    if (lifted && !host_.anyPointerDown() && !tapPending_)
        releaseHeldLeft();
}

void TouchGestureModel::cancelAll()
{
    // The host is cancelled first, so any cancel callbacks run before the held button is let go.
    host_.cancelAll();
    tapPending_ = false;
    releaseHeldLeft();
}

void TouchGestureModel::pressLeft(bool byTap)
{
    // With `byTap` false (a pan), the last finger's lift in `afterEvents` can let the button go.
    leftHeld_ = true;
    tapPending_ = byTap;
}

void TouchGestureModel::releaseLeft()
{
    leftHeld_ = false;
    tapPending_ = false;
}

void TouchGestureModel::releaseHeldLeft()
{
    // Not held means nothing is sent, so a second call sends no second up. The state is cleared
    // even with the session closed, so no later up goes out for this press.
    if (!leftHeld_)
        return;
    releaseLeft();
    if (live())
        sink_->tapUp(MouseButtons::left);
}

void TouchGestureModel::scaleMessage(int value)
{
    sink_->sendPointer(PointerEventToCore(QStringLiteral("touch"), QStringLiteral("scale"), value));
}

void TouchGestureModel::onTapDown(const TapDownDetails& d)
{
    // The kind is recorded before the touch check, so the check judges this very down.
    record(d.kind);
    if (!isTouch() || !live())
        return;
    sink_->moveCursor(d.localPosition.x, d.localPosition.y);
    sink_->tapDown(MouseButtons::left);
    pressLeft(true);
    // `downs_` already counts this down, because `dispatchFrame` counts before dispatching. For
    // example, on the third down `tapDownAt_` is 3; a second finger makes `downs_` 4, and
    // `onTapCancel` then lets the button go.
    tapDownAt_ = downs_;
}

void TouchGestureModel::onTapUp(const TapUpDetails& d)
{
    if (!isTouch() || !live())
        return;
    sink_->moveCursor(d.localPosition.x, d.localPosition.y);
    sink_->tapUp(MouseButtons::left);
    releaseLeft();
}

void TouchGestureModel::onTapCancel()
{
    // Cleared first so that the tap finger's later lift passes the `tapPending_` check in
    // `afterEvents`.
    tapPending_ = false;
    // The tap's own finger still down and alone: it slid (the pan takes
    // the press on) or was held (the long press's up lets it go), and at the
    // latest its lift lets it go. Another finger, or none: it goes now.
    if (host_.pointersDown() == 1 && downs_ == tapDownAt_)
        return;
    releaseHeldLeft();
}

void TouchGestureModel::onDoubleTapDown(const TapDownDetails& d)
{
    record(d.kind);
    if (isTouch() && live())
        sink_->moveCursor(d.localPosition.x, d.localPosition.y);
}

void TouchGestureModel::onDoubleTap()
{
    if (!isTouch() || !live())
        return;
    // Two full left taps are sent back to back, with the cursor already moved by
    // `onDoubleTapDown`.
    sink_->tap(MouseButtons::left);
    sink_->tap(MouseButtons::left);
}

void TouchGestureModel::onLongPressDown(const TapDownDetails& d)
{
    record(d.kind);
    if (!isTouch() || !live())
        return;
    sink_->moveCursor(d.localPosition.x, d.localPosition.y);
    // Kept because `onLongPress` gets no position of its own.
    lastPosition_ = d.localPosition;
}

void TouchGestureModel::onLongPress()
{
    if (!isTouch() || !live())
        return;
    sink_->moveCursor(lastPosition_.x, lastPosition_.y);
    // A right tap at the position of the long press's down.
    sink_->tap(MouseButtons::right);
}

void TouchGestureModel::onLongPressUp()
{
    if (!isTouch() || !live())
        return;
    // The up is sent without checking `leftHeld_`, then the state is cleared.
    sink_->tapUp(MouseButtons::left);
    releaseLeft();
}

void TouchGestureModel::onDoubleFinerTap(const TapDownDetails& d)
{
    record(d.kind);
    if (isTouch() && live())
        sink_->tap(MouseButtons::right);
}

void TouchGestureModel::onOneFingerPanStart(const DragStartDetails& d)
{
    // Only a set kind replaces the recorded one; a pan start without a kind keeps the kind of the
    // earlier down.
    if (d.kind)
        record(d.kind);
    if (!isTouch() || !live())
        return;
    // The button goes down before the cursor moves, so the move drags.
    sink_->sendMouse(QStringLiteral("down"), MouseButtons::left);
    pressLeft(false);
    sink_->moveCursor(d.localPosition.x, d.localPosition.y);
}

void TouchGestureModel::onOneFingerPanUpdate(const DragUpdateDetails& d)
{
    if (isTouch() && live())
        sink_->panCursor(d.delta.x, d.delta.y);
}

void TouchGestureModel::onOneFingerPanEnd()
{
    if (!isTouch() || !live())
        return;
    sink_->sendMouse(QStringLiteral("up"), MouseButtons::left);
    releaseLeft();
}

void TouchGestureModel::onTwoFingerScaleUpdate(const ScaleUpdateDetails& d)
{
    if (!isTouch() || !live())
        return;
    // A step is thousandths of scale, truncated toward zero. For example, from 1 to 1.2345 gives
    // 234, and from 1.2345 to 1.2 gives -34. `lastScale_` takes the full value, so the dropped
    // fraction is lost, not carried over.
    const int change = int(std::trunc((d.scale - lastScale_) * 1000));
    lastScale_ = d.scale;
    if (change != 0)
        scaleMessage(change);
}

void TouchGestureModel::onTwoFingerScaleEnd()
{
    if (!isTouch() || !live())
        return;
    // A zero scale is sent, then the left button is released.
    scaleMessage(0);
    sink_->sendMouse(QStringLiteral("up"), MouseButtons::left);
    releaseLeft();
}

void TouchGestureModel::onThreeFingerVerticalDragUpdate(const DragUpdateDetails& d)
{
    // There is no `isTouch` check here, so a mouse or pen drag with three pointers scrolls too.
    if (sink_->peerPlatform() == QLatin1String("Android") || !live())
        return;
    // Deltas are divided by 4. Deltas 3 and 3 sum to 0.75 and then 1.5, which is above 1, so
    // `scroll(1)` is sent and the sum reset to 0. The extra 0.5 is dropped, and a sum of exactly 1
    // does not scroll.
    mouseScrollIntegral_ += d.delta.y / 4;
    if (mouseScrollIntegral_ > 1 + scrollEpsilon) {
        sink_->scroll(1);
        mouseScrollIntegral_ = 0;
    } else if (mouseScrollIntegral_ < -1 - scrollEpsilon) {
        sink_->scroll(-1);
        mouseScrollIntegral_ = 0;
    }
}
