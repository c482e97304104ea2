#pragma once

#include <QSet>
#include <QtGlobal>

// The keys held down in this window now, however the focus went while they
// were pressed, by the input model's key ids (InputModel::heldKeyOf). A
// session whose view takes the keys while one of them is held never saw it
// go down: it reaches that peer only once pressed again.
class HeldKeysPort {
public:
    virtual ~HeldKeysPort() = default;
    virtual QSet<quint64> heldKeys() const = 0;
};
