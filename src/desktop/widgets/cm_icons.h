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

QPixmap cmIcon(CmIcon kind, const QColor& color, int size);
