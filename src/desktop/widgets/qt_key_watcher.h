#pragma once

#include "held_keys_port.h"
#include "pressed_keys.h"

#include <QObject>
#include <QSet>

#include <functional>

// The keyboard as this process sees it, one watcher for all its windows:
// every key event the application receives, wherever the focus is.
//
// Held keys (by the input model's key ids): under X11 the server's own
// keyboard state, which also knows keys pressed while another program had
// the focus; the key code is what Qt gives as the native scan code there.
// Elsewhere the keys seen going down and not up; a key released while
// another program had the focus is never seen, so none counts as held once
// the application is deactivated.
//
// The left Shift and Control keys, which the modifier flags cannot tell
// from the right ones: by their X key symbols or Windows scan codes; a key
// event without native data (one made up by the toolkit) counts as left.
class QtKeyWatcher : public QObject, public HeldKeysPort, public PressedKeys {
public:
    QtKeyWatcher();
    ~QtKeyWatcher() override;
    QSet<quint64> heldKeys() const override;
    bool isLeftShiftDown() const override { return leftShift_; }
    bool isLeftControlDown() const override { return leftControl_; }
    // Runs at each change of isLeftShiftDown(), for a model that shows the
    // key as it goes down and up.
    void onLeftShiftChange(std::function<void(bool down)> heard) { leftShiftHeard_ = std::move(heard); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<quint64> held_;
    bool leftShift_ = false;
    bool leftControl_ = false;
    std::function<void(bool down)> leftShiftHeard_;
    void setLeftShift(bool down);
};
