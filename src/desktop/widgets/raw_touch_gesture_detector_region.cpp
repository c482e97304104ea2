/*
 * Wraps a child widget and turns touches and real mouse drags over it into pointer events for a
 * TouchGestureModel, whose clock runs on the given ModelTimers. Each touch point and each mouse
 * drag gets a pointer number of its own from nextPointer_; touchPointers_ maps Qt's touch ids to
 * those numbers and mousePointer_ holds the mouse's, with 0 for none. Touch events reach the
 * region's event(), mouse events the child's filter or, without a child, event(). cancelAll()
 * forgets every pointer at once, on a cancelled touch, on hide and after a touch ends with points
 * left.
 */
#include "raw_touch_gesture_detector_region.h"

#include "model_timers_gesture_clock.h"
#include "touch_gesture_model.h"

#include <QMouseEvent>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace {

GesturePoint point(QPointF p)
{
    return {p.x(), p.y()};
}

PointerDeviceKind kindOf(const QTouchEvent* event)
{
    // A touchpad's points are not where the finger is on the screen; its
    // pan and zoom reach the pointer region as their own events.
    if (event->device() && event->device()->type() == QTouchDevice::TouchScreen)
        return PointerDeviceKind::touch;
    return PointerDeviceKind::unknown;
}

} // namespace

RawTouchGestureDetectorRegion::RawTouchGestureDetectorRegion(std::shared_ptr<TouchInputSink> sink, std::shared_ptr<ModelTimers> timers,
                                                             QWidget* child, QWidget* parent) :
    QWidget(parent),
    model_(std::make_unique<TouchGestureModel>(std::move(sink), std::make_shared<ModelTimersGestureClock>(std::move(timers))))
{
    // Without this attribute the widget gets no touch events.
    setAttribute(Qt::WA_AcceptTouchEvents);
    auto* layout = new QVBoxLayout(this);
    // No margins, so the child fills the region and a child position needs only the child's
    // offset.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

RawTouchGestureDetectorRegion::~RawTouchGestureDetectorRegion()
{
    if (child_)
        child_->removeEventFilter(this);
}

void RawTouchGestureDetectorRegion::setChild(QWidget* child)
{
    if (child_ == child)
        return;
    if (child_) {
        child_->removeEventFilter(this);
        // The old child is only taken out of the layout and unfiltered; it is not deleted.
        layout()->removeWidget(child_);
    }
    child_ = child;
    if (child_) {
        layout()->addWidget(child_);
        child_->installEventFilter(this);
    }
}

bool RawTouchGestureDetectorRegion::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        takeTouch(static_cast<QTouchEvent*>(event));
        // Accepted, so the region keeps getting the touch and Qt makes no mouse events from it.
        event->accept();
        return true;
    case QEvent::TouchCancel:
        cancelAll();
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // With a child, mouse events come through its filter; those that
        // reach the region as well were handed on by the child.
        if (!child_)
            takeMouse(static_cast<QMouseEvent*>(event), this);
        break;
    default:
        break;
    }
    // Mouse events still go on to the base handler after being noted.
    return QWidget::event(event);
}

bool RawTouchGestureDetectorRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == child_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            takeMouse(static_cast<QMouseEvent*>(event), child_);
            break;
        default:
            break;
        }
    }
    // The child still gets every event.
    return QWidget::eventFilter(watched, event);
}

void RawTouchGestureDetectorRegion::hideEvent(QHideEvent* event)
{
    // Touches on a view that is gone never lift.
    cancelAll();
    QWidget::hideEvent(event);
}

void RawTouchGestureDetectorRegion::takeTouch(QTouchEvent* event)
{
    const PointerDeviceKind kind = kindOf(event);
    // The events of one Qt touch event go to the model together as one frame.
    std::vector<GesturePointerEvent> frame;
    auto send = [&frame](const GesturePointerEvent& e) { frame.push_back(e); };
    for (const QTouchEvent::TouchPoint& tp : event->touchPoints()) {
        GesturePointerEvent e;
        e.kind = kind;
        e.buttons = primaryButton;
        e.position = point(tp.screenPos());
        e.localPosition = point(tp.pos());
        const auto known = touchPointers_.find(tp.id());
        switch (tp.state()) {
        case Qt::TouchPointPressed:
            if (known != touchPointers_.end()) {
                // Pressed again without a release: the old one vanished.
                e.pointer = known->second;
                e.phase = PointerPhase::cancel;
                send(e);
            }
            // Numbers are never reused, so a cancelled pointer and its successor differ.
            e.pointer = nextPointer_++;
            e.phase = PointerPhase::down;
            touchPointers_[tp.id()] = e.pointer;
            send(e);
            break;
        case Qt::TouchPointMoved:
            // A move or release of a point never seen pressed, or already cancelled, is dropped.
            if (known == touchPointers_.end())
                break;
            e.pointer = known->second;
            e.phase = PointerPhase::move;
            send(e);
            break;
        case Qt::TouchPointReleased:
            if (known == touchPointers_.end())
                break;
            e.pointer = known->second;
            e.phase = PointerPhase::up;
            touchPointers_.erase(known);
            send(e);
            break;
        case Qt::TouchPointStationary:
            // A point that did not move sends nothing.
            break;
        }
    }
    model_->dispatchFrame(frame);
    // Listeners see the frame only after the model has it.
    if (onRawTouch) {
        for (const GesturePointerEvent& e : frame)
            onRawTouch(e);
    }
    if (event->type() == QEvent::TouchEnd && !touchPointers_.empty()) {
        // The last touch ended with points that never said they lifted.
        cancelAll();
    }
}

void RawTouchGestureDetectorRegion::takeMouse(QMouseEvent* event, QWidget* receiver)
{
    // Mouse events Qt made up from touches are skipped, as the touches came through takeTouch.
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    GesturePointerEvent e;
    e.kind = PointerDeviceKind::mouse;
    // Keeps the five lowest bits of Qt's button mask.
    e.buttons = int(event->buttons()) & 0x1F;
    e.position = point(event->screenPos());
    // A child at (0, 30) with the mouse at (5, 5) in it gives (5, 35) in the region.
    e.localPosition = point(receiver == this ? event->localPos() : QPointF(receiver->mapTo(this, QPoint(0, 0))) + event->localPos());
    // With no mouse pointer, only a press with a button starts one; a move or release is ignored.
    if (mousePointer_ == 0) {
        if (event->type() != QEvent::MouseButtonPress || e.buttons == 0)
            return;
        mousePointer_ = nextPointer_++;
        e.pointer = mousePointer_;
        e.phase = PointerPhase::down;
    } else {
        e.pointer = mousePointer_;
        // Left down starts a pointer, right added is a move, left lifted with right held is a
        // move, and lifting the last button is the up that ends the pointer.
        e.phase = e.buttons == 0 ? PointerPhase::up : PointerPhase::move;
        if (e.phase == PointerPhase::up)
            mousePointer_ = 0;
    }
    model_->dispatch(e);
}

void RawTouchGestureDetectorRegion::cancelAll()
{
    // Both touch and mouse pointers go, then the model drops its own gestures.
    touchPointers_.clear();
    mousePointer_ = 0;
    model_->cancelAll();
}
