#pragma once

#include "pressed_keys.h"

#include <QObject>

// Follows the keyboard's left Shift key through every key event of the
// application.
class HeldKeys : public QObject, public PressedKeys {
    Q_OBJECT
public:
    explicit HeldKeys(QObject* parent = nullptr);
    bool isLeftShiftDown() const override { return leftShift_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool leftShift_ = false;
};
