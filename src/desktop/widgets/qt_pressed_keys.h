#pragma once

#include "pressed_keys.h"

#include <QObject>

// The held left Ctrl and Shift keys, seen in the key events this process
// receives (the modifier flags cannot tell the left key from the right).
class QtPressedKeys : public QObject, public PressedKeys {
public:
    QtPressedKeys();
    ~QtPressedKeys() override;
    bool isLeftShiftDown() const override { return leftShift_; }
    bool isLeftControlDown() const override { return leftControl_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool leftShift_ = false;
    bool leftControl_ = false;
};
