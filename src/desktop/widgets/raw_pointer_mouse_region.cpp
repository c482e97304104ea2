/*
 * Filters the view's mouse, wheel and native gesture events and turns them into input model calls,
 * with every position moved into the window's frame by inWindow(). Wheel phases and zoom gestures
 * are tracked in panning_, zooming_ and zoomScale_, so that each start reaches the model once
 * before its updates and each end follows a start. Enter and leave only run the option callbacks
 * and go on to the view.
 */
#include "raw_pointer_mouse_region.h"

#include "input_model.h"
#include "qt_input_events.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

RawPointerMouseRegion::RawPointerMouseRegion(QWidget* view, InputModel* model, Options options) :
    QObject(view), view_(view), model_(model), options_(std::move(options))
{
    view_->setMouseTracking(true);
    // Hover events are turned off; moves without buttons still arrive through mouse tracking.
    view_->setAttribute(Qt::WA_Hover, false);
    if (options_.cursor)
        view_->setCursor(*options_.cursor);
    view_->installEventFilter(this);
}

// A view at (0, 40) in its window turns local (10, 5) into (10, 45).
QPointF RawPointerMouseRegion::inWindow(QPointF local) const
{
    // One frame for every position: the view's place in its window.
    return QPointF(view_->mapTo(view_->window(), QPoint(0, 0))) + local;
}

bool RawPointerMouseRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click goes to the model as a press.
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        // With left held and right pressed, the model gets a move with the new button bits, and
        // onPointerDown does not run.
        if (QtInputEvents::changesHeldButtons(*e)) {
            model_->onPointMoveImage(QtInputEvents::pointerInput(*e, inWindow(e->localPos())));
            return true;
        }
        if (options_.onPointerDown)
            options_.onPointerDown();
        model_->onPointDownImage(QtInputEvents::pointerInput(*e, inWindow(e->localPos())));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (QtInputEvents::changesHeldButtons(*e)) {
            model_->onPointMoveImage(QtInputEvents::pointerInput(*e, inWindow(e->localPos())));
            return true;
        }
        model_->onPointUpImage(QtInputEvents::pointerInput(*e, inWindow(e->localPos())));
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const PointerInput p = QtInputEvents::pointerInput(*e, inWindow(e->localPos()));
        if (p.buttons != 0)
            model_->onPointMoveImage(p);
        else
            model_->onPointHoverImage(p);
        return true;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // Outside a pan, a wheel the peer does not own is left to the view; within a pan the check
        // is skipped, so a pan that began on the peer goes on.
        if (!panning_ && options_.wheelToPeer && !options_.wheelToPeer(e->position()))
            return false;
        const QPointF pos = inWindow(e->position());
        switch (e->phase()) {
        case Qt::NoScrollPhase:
            // A wheel without phases is one scroll signal for the peer.
            model_->onPointerSignalImage(QtInputEvents::scrollDelta(*e), pos);
            break;
        case Qt::ScrollBegin:
            panning_ = true;
            model_->onPointerPanZoomStart(pos);
            break;
        case Qt::ScrollUpdate:
            if (!panning_) {
                // A gesture whose begin went elsewhere starts here.
                panning_ = true;
                model_->onPointerPanZoomStart(pos);
            }
            model_->onPointerPanZoomUpdate(PanZoomInput {pos, QtInputEvents::panDelta(*e), 1.0});
            break;
        case Qt::ScrollEnd:
            // An end without a start is dropped, so the model never gets an unmatched end.
            if (panning_) {
                panning_ = false;
                model_->onPointerPanZoomEnd(pos);
            }
            break;
        case Qt::ScrollMomentum:
            // The model continues a swipe with its own fling.
            break;
        }
        return true;
    }
    case QEvent::NativeGesture: {
        auto* e = static_cast<QNativeGestureEvent*>(event);
        const QPointF pos = inWindow(e->localPos());
        switch (e->gestureType()) {
        case Qt::BeginNativeGesture:
            zooming_ = true;
            zoomScale_ = 1.0;
            model_->onPointerPanZoomStart(pos);
            break;
        case Qt::ZoomNativeGesture:
            // A zoom whose begin was missed starts the gesture here, with the scale back at 1.
            if (!zooming_) {
                zooming_ = true;
                zoomScale_ = 1.0;
                model_->onPointerPanZoomStart(pos);
            }
            // Each step multiplies the scale: values 0.1 then 0.05 give 1.1 and then 1.155.
            zoomScale_ *= 1.0 + e->value();
            model_->onPointerPanZoomUpdate(PanZoomInput {pos, QPointF(), zoomScale_});
            break;
        case Qt::EndNativeGesture:
            if (zooming_) {
                zooming_ = false;
                model_->onPointerPanZoomEnd(pos);
            }
            break;
        default:
            break;
        }
        return true;
    }
    case QEvent::Enter:
        if (options_.onEnter)
            options_.onEnter(inWindow(view_->mapFromGlobal(QCursor::pos())));
        return false;
    case QEvent::Leave:
        if (options_.onExit)
            options_.onExit(inWindow(view_->mapFromGlobal(QCursor::pos())));
        return false;
    default:
        return false;
    }
}
