#pragma once

#include "gesture_pointer_event.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class ModelTimers;
class QMouseEvent;
class QTouchEvent;
class TouchGestureModel;
class TouchInputSink;

// The touch gestures of a remote view: a wrapper around the view's pointer
// region (its child, laid out to fill it) that takes the touch screen's
// touches, runs them through the gesture recognisers and sends what they
// make of them to the peer. It takes the touches itself, so the child gets
// none; the child still gets every mouse event, and onRawTouch hands it the
// raw touch points. Mouse presses are recognised too but produce nothing.
// Mouse events that Qt made up from touches are left alone: the touches
// themselves came here first.
class RawTouchGestureDetectorRegion : public QWidget {
    Q_OBJECT
public:
    RawTouchGestureDetectorRegion(std::shared_ptr<TouchInputSink> sink, std::shared_ptr<ModelTimers> timers, QWidget* child = nullptr,
                                  QWidget* parent = nullptr);
    ~RawTouchGestureDetectorRegion() override;

    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    TouchGestureModel& model() { return *model_; }

    // Each touch point as the recognisers get it, positions in the region.
    std::function<void(const GesturePointerEvent&)> onRawTouch;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void takeTouch(QTouchEvent* event);
    void takeMouse(QMouseEvent* event, QWidget* receiver);
    void cancelAll();

    std::unique_ptr<TouchGestureModel> model_;
    QPointer<QWidget> child_;
    // Each touch point's id while it is down, and the pressed mouse's.
    std::map<int, int> touchPointers_;
    int mousePointer_ = 0;
    int nextPointer_ = 1;
};
