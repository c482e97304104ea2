#pragma once

#include "translate.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The buttons of a message box, left to right.
enum class MsgBoxButton { JumpLink,
                          Reconnect,
                          Close,
                          Cancel,
                          OK };

struct MsgBoxLayout {
    QList<MsgBoxButton> buttons; // display order
    bool submitOnEnter = false; // OK present
    bool cancelOnEscape = false; // Cancel present
};

// Which buttons a message box of this type shows. hasCancel, when given,
// decides the Cancel button on its own; hasReconnect tells whether a
// reconnect action was handed in.
MsgBoxLayout msgBoxLayout(const QString& type, const QString& title, const QString& link,
                          std::optional<bool> hasCancel, bool hasReconnect);

// The alert image of a message type, or an empty text for none.
QString msgboxIconPath(const QString& type);

// The message body as shown: "Failed..." texts piecewise, "*_tip word..."
// texts as the tip key and the rest separately, else the whole text.
QString msgboxTranslateText(const QString& text, const Translate& translate);

// The tag of a message box: the five texts joined by "-".
QString msgBoxTag(const QString& sessionId, const QString& type, const QString& title, const QString& text,
                  const QString& link);

// Only web links are opened from a message box.
bool isOpenableJumpLink(const QString& link);
