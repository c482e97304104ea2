#pragma once

#include <QString>

// What changed a peer list last: an online-state update or a full reload.
enum class UpdateEvent { online,
                         load };

inline QString updateEventText(UpdateEvent e)
{
    return e == UpdateEvent::online ? QStringLiteral("UpdateEvent.online") : QStringLiteral("UpdateEvent.load");
}
