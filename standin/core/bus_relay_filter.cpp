/*
 * Decides by the event's name alone; text that does not parse as a JSON object has no name and is
 * therefore passed on.
 */
#include "bus_relay_filter.h"

#include <QJsonDocument>
#include <QJsonObject>

bool busRelayable(const QString& json)
{
    const QJsonObject event = QJsonDocument::fromJson(json.toUtf8()).object();
    return event.value(QStringLiteral("name")).toString() != QLatin1String("native_ui");
}
