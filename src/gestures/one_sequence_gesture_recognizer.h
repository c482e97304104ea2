#pragma once

#include "gesture_recognizer.h"

#include <set>

// A recogniser that follows its pointers from their downs to their ups
// with one handler, and resolves all of them together.
class OneSequenceGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    void acceptGesture(int pointer) override { (void)pointer; }
    void rejectGesture(int pointer) override { (void)pointer; }
    void dispose() override;

protected:
    virtual void handleEvent(const GesturePointerEvent& event) = 0;
    virtual void didStopTrackingLastPointer(int pointer) = 0;

    // Joins the pointer's arena and takes its events.
    void startTrackingPointer(int pointer);
    void stopTrackingPointer(int pointer);
    void stopTrackingIfPointerNoLongerDown(const GesturePointerEvent& event);
    // Accepts or rejects every pointer whose arena it is still in.
    void resolve(GestureDisposition disposition);
    bool isTracking(int pointer) const { return tracked_.count(pointer) != 0; }
    int trackedCount() const { return int(tracked_.size()); }

private:
    std::set<int> tracked_;
    std::set<int> entries_;
};
