#pragma once

#include <QColor>
#include <QPixmap>

// The small pictures of the connection manager, drawn rather than shipped.
enum class CmIcon { person,
                    chat,
                    keyboard,
                    crossed,
                    copy,
                    crossedCircle,
                    shield,
                    hangUp,
                    phone,
                    phoneCrossed,
                    reply,
                    brokenLink };

// Kept in the pixmap cache once drawn.
QPixmap cmIcon(CmIcon kind, const QColor& color, int size);
// Draws the picture anew.
QPixmap drawCmIcon(CmIcon kind, const QColor& color, int size);
