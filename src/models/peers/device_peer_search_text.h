#pragma once

#include "observable.h"

#include <QString>

// The device list's search text. One per window instance, found in the
// registry by its type, so the text survives the list being closed and
// opened again.
class DevicePeerSearchText {
public:
    const QString& text() const { return text_; }
    // Stores the text as typed (untrimmed) and tells the listeners.
    void updateText(const QString& text);

    // Counts the changes; listeners hear of each one.
    rx::RxInt changes {0};

private:
    QString text_;
};
