/*
 * Renders either kind of stream item as one line of text.
 */
#include "event_to_ui.h"

QString EventToUI::toString() const
{
    if (isEvent())
        return QStringLiteral("EventToUI.event(field0: ") + field0() + QLatin1Char(')');
    return QStringLiteral("EventToUI.rgba()");
}
