#pragma once

#include "observable.h"

#include <QString>

// A device ID grouped for display: blanks removed, then a whole number is
// split into groups of three, the first group holding the remainder
// ("123456789" gives "123 456 789", "12345" gives "12 345"). A trailing
// relay marker ("/r" or a backslash and "r") is kept after the groups.
// Anything that is not a whole number comes back exactly as given.
QString formatID(const QString& id);

// The ID with every blank (the space character) removed; tabs and all other
// characters stay.
QString trimID(const QString& id);

// The editable text of an ID field: the text is the grouped form, id() the
// bare ID.
class IDTextEditingController {
public:
    IDTextEditingController() = default;
    // The initial text is used as given, not grouped.
    explicit IDTextEditingController(const QString& initialText) :
        text(initialText) { }

    rx::Observable<QString> text;
    void setText(const QString& t) { text.set(t); }

    QString id() const { return trimID(text.value()); }
    void setId(const QString& id) { text.set(formatID(id)); }
};
