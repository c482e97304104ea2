#pragma once

#include "held_keys_port.h"

#include <QObject>
#include <QSet>

// The keys held down in this process's windows, seen in every key event
// the application receives, wherever the focus is: one of them reaches the
// next view that takes the keys as presses of a key it never saw go down.
// A key released while another program had the focus is never seen, so
// none counts as held once the application is deactivated.
class QtHeldKeys : public QObject, public HeldKeysPort {
public:
    QtHeldKeys();
    ~QtHeldKeys() override;
    QSet<quint64> heldKeys() const override { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<quint64> held_;
};
