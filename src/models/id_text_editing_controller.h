#pragma once

#include "observable.h"

#include <QString>

// The peer ID in display form: blanks removed; a numeric ID is grouped in
// threes counted from the right, so the first group holds the remainder
// ("123456789" gives "123 456 789", "1234567" gives "1 234 567").
QString formatID(const QString& id);

// The text of the home page's connect box. When the main instance's
// registry holds one, a connect request shows its peer ID there.
class IDTextEditingController {
public:
    rx::Observable<QString> text;
    void setText(const QString& t) { text.set(t); }
};
