/*
 * Reports a single tap of the primary button through four callbacks. Its down is reported when it
 * wins the arena or when the deadline passes. Its up and the tap are reported once it has both won
 * and been lifted. down_, up_, sentTapDown_ and wonArena_ hold that progress, and reset clears
 * them. checkDown and checkUp fire only once their conditions hold, in whichever order arena and
 * pointer events arrive. Losing after the down was reported calls onTapCancel.
 */
#include "tap_gesture_recognizer.h"

#include "gesture_constants.h"
#include "gesture_host.h"

TapGestureRecognizer::TapGestureRecognizer(GestureHost& host) :
    PrimaryPointerGestureRecognizer(host, GestureConstants::tapDeadlineMs, GestureConstants::touchSlop, GestureConstants::touchSlop)
{
}

bool TapGestureRecognizer::isPointerAllowed(const GesturePointerEvent& down) const
{
    // Only the exact primary button is allowed, and only while some callback is set.
    return down.buttons == primaryButton && (onTapDown || onTapUp || onTap || onTapCancel);
}

void TapGestureRecognizer::addAllowedPointer(const GesturePointerEvent& down)
{
    // Only a down that starts a new sequence is recorded. A down while undecided goes to the base
    // class, which gives up.
    if (state() == State::ready) {
        // A tap still waiting for its arena is given up for the new touch;
        // one whose down was reported is cancelled.
        cancel();
        down_ = down;
    }
    PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void TapGestureRecognizer::handlePrimaryPointer(const GesturePointerEvent& event)
{
    switch (event.phase) {
    case PointerPhase::up:
        up_ = event;
        checkUp();
        break;
    case PointerPhase::cancel:
        giveUp();
        break;
    case PointerPhase::move:
        // Pressing or releasing another button while held gives up.
        if (down_ && event.buttons != down_->buttons) {
            giveUp();
            stopTrackingPointer(event.pointer);
        }
        break;
    case PointerPhase::down:
        break;
    }
}

void TapGestureRecognizer::giveUp()
{
    // Once won, the arena no longer hears a rejection: cancel here.
    if (wonArena_)
        cancel();
    resolve(GestureDisposition::rejected);
}

void TapGestureRecognizer::acceptGesture(int pointer)
{
    PrimaryPointerGestureRecognizer::acceptGesture(pointer);
    if (pointer == primaryPointer_ && down_) {
        // The down is reported before the up. If the pointer was already lifted, checkUp reports
        // the tap at once.
        checkDown();
        wonArena_ = true;
        checkUp();
    }
}

void TapGestureRecognizer::rejectGesture(int pointer)
{
    PrimaryPointerGestureRecognizer::rejectGesture(pointer);
    if (pointer == primaryPointer_)
        cancel();
}

void TapGestureRecognizer::dispose()
{
    reset();
    PrimaryPointerGestureRecognizer::dispose();
}

void TapGestureRecognizer::checkDown()
{
    if (sentTapDown_ || !down_)
        return;
    sentTapDown_ = true;
    if (onTapDown)
        onTapDown(TapDownDetails {down_->position, down_->localPosition, down_->kind});
}

void TapGestureRecognizer::checkUp()
{
    if (!wonArena_ || !up_)
        return;
    // The up is copied first because reset clears up_.
    const GesturePointerEvent up = *up_;
    reset();
    if (onTapUp)
        onTapUp(TapUpDetails {up.position, up.localPosition, up.kind});
    if (onTap)
        onTap();
}

void TapGestureRecognizer::cancel()
{
    // The flag is read before reset clears it, so onTapCancel fires only after a reported down.
    const bool sent = sentTapDown_;
    reset();
    if (sent && onTapCancel)
        onTapCancel();
}

void TapGestureRecognizer::reset()
{
    sentTapDown_ = false;
    wonArena_ = false;
    up_.reset();
    down_.reset();
}
