/*
 * Follows one pointer from its down until it is decided. addAllowedPointer records where the
 * pointer came down and starts the deadline. handleEvent gives up when a move leaves the slop for
 * the current phase, the pre-accept slop before acceptGesture and the post-accept slop after it,
 * and passes every other event of that pointer to handlePrimaryPointer. rejectGesture makes the
 * recogniser defunct, and losing its last tracked pointer makes it ready again.
 */
#include "primary_pointer_gesture_recognizer.h"

#include "gesture_host.h"

PrimaryPointerGestureRecognizer::PrimaryPointerGestureRecognizer(GestureHost& host, std::optional<int> deadlineMs,
                                                                 std::optional<double> preAcceptSlop, std::optional<double> postAcceptSlop) :
    OneSequenceGestureRecognizer(host),
    deadlineMs_(deadlineMs),
    preAcceptSlop_(preAcceptSlop),
    postAcceptSlop_(postAcceptSlop),
    deadline_(host.clock())
{
}

void PrimaryPointerGestureRecognizer::addAllowedPointer(const GesturePointerEvent& down)
{
    // A second down while the first is undecided gives the first up, and the new pointer is not
    // tracked.
    if (state_ == State::possible) {
        giveUp();
        return;
    }
    // A defunct recogniser ignores downs until didStopTrackingLastPointer makes it ready again.
    if (state_ != State::ready)
        return;
    startTrackingPointer(down.pointer);
    state_ = State::possible;
    primaryPointer_ = down.pointer;
    initialPosition_ = down.position;
    gestureAccepted_ = false;
    if (deadlineMs_)
        deadline_.start(*deadlineMs_, [this] {
            // The callback checks the state again, so only a pointer still undecided is reported.
            if (state_ == State::possible)
                didExceedDeadline();
        });
}

void PrimaryPointerGestureRecognizer::handleEvent(const GesturePointerEvent& event)
{
    if (state_ == State::possible && primaryPointer_ == event.pointer) {
        const double distance = (event.position - initialPosition_).distance();
        // For example, with a pre-accept slop of 18, a move to a distance of 20 before acceptance
        // gives up. A slop left unset never gives up.
        const bool pastPre = !gestureAccepted_ && preAcceptSlop_ && distance > *preAcceptSlop_;
        const bool pastPost = gestureAccepted_ && postAcceptSlop_ && distance > *postAcceptSlop_;
        // Only a move gives up, so an up beyond the slop still reaches handlePrimaryPointer.
        if (event.phase == PointerPhase::move && (pastPre || pastPost)) {
            giveUp();
            stopTrackingPointer(event.pointer);
        } else {
            handlePrimaryPointer(event);
        }
    }
    // This runs for every event, including those of pointers other than the primary one.
    stopTrackingIfPointerNoLongerDown(event);
}

void PrimaryPointerGestureRecognizer::acceptGesture(int pointer)
{
    // Acceptance of any other pointer changes nothing.
    if (pointer == primaryPointer_) {
        deadline_.stop();
        gestureAccepted_ = true;
    }
}

void PrimaryPointerGestureRecognizer::rejectGesture(int pointer)
{
    if (pointer == primaryPointer_ && state_ == State::possible) {
        deadline_.stop();
        state_ = State::defunct;
    }
}

void PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(int pointer)
{
    (void)pointer;
    deadline_.stop();
    state_ = State::ready;
}
