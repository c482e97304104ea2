#pragma once

#include <QString>

// The texts of one "msgbox" event as the core sent them; a missing one
// reads as the empty text.
struct MsgBoxTexts {
    QString type;
    QString title;
    QString text;
    QString link;
};
