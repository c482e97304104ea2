/*
 * Builds the core's touch and zoom message by hand: kind and type are quoted through
 * MouseMessages::quoted, and the value is written unquoted.
 */
#include "pointer_event_to_core.h"

#include "mouse_messages.h"

PointerEventToCore::PointerEventToCore(QString kind, QString type, std::variant<int, QPoint> value) :
    kind_(std::move(kind)), type_(std::move(type)), value_(value)
{
}

QString PointerEventToCore::toJson(const ModifierKeys& modifiers) const
{
    QString value;
    // A point gives {"x":3,"y":4} and an int gives its decimal text. With ctrl set, the whole
    // message reads {"k":K,"v":{"t":T,"v":V},"ctrl":"true"}.
    if (const auto* point = std::get_if<QPoint>(&value_))
        value = QStringLiteral("{\"x\":%1,\"y\":%2}").arg(point->x()).arg(point->y());
    else
        value = QString::number(std::get<int>(value_));
    return QStringLiteral("{\"k\":") + MouseMessages::quoted(kind_) + QStringLiteral(",\"v\":{\"t\":")
        + MouseMessages::quoted(type_) + QStringLiteral(",\"v\":") + value + QStringLiteral("}")
        + MouseMessages::modifierKeys(modifiers) + QLatin1Char('}');
}
