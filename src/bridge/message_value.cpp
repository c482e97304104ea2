#include "message_value.h"

#include <QLocale>

MessageValue MessageValue::invalid(QString reason)
{
    return MessageValue(Invalid{std::move(reason)});
}

MessageValue MessageValue::fromObject(const MessageObject *object)
{
    if (!object)
        return invalid(QStringLiteral("null message object"));
    switch (object->type) {
    case kMessageNull:
        return MessageValue();
    case kMessageBool:
        return fromBool(object->value.as_bool);
    case kMessageInt32:
        return fromInt(object->value.as_int32);
    case kMessageInt64:
        return fromInt(object->value.as_int64);
    case kMessageDouble:
        return fromDouble(object->value.as_double);
    case kMessageString:
        return fromText(object->value.as_string ? QString::fromUtf8(object->value.as_string) : QString());
    case kMessageArray: {
        const MessageArray &a = object->value.as_array;
        if (a.length < 0 || (a.length > 0 && !a.values))
            return invalid(QStringLiteral("malformed array"));
        std::vector<MessageValue> items;
        items.reserve(static_cast<size_t>(a.length));
        for (intptr_t i = 0; i < a.length; ++i) {
            MessageValue item = fromObject(a.values[i]);
            if (item.isInvalid())
                return item;
            items.push_back(std::move(item));
        }
        return fromArray(std::move(items));
    }
    case kMessageTypedData: {
        const MessageTypedData &d = object->value.as_typed_data;
        if (d.length < 0 || (d.length > 0 && !d.values))
            return invalid(QStringLiteral("malformed typed data"));
        return fromBytes(QByteArray(reinterpret_cast<const char *>(d.values), int(d.length)));
    }
    case kMessageExternalTypedData: {
        const MessageExternalTypedData &d = object->value.as_external_typed_data;
        if (d.length < 0 || (d.length > 0 && !d.data))
            return invalid(QStringLiteral("malformed typed data"));
        MessageValue copy = fromBytes(QByteArray(reinterpret_cast<const char *>(d.data), int(d.length)));
        // The copy is all the UI keeps, so the core may release its buffer now.
        if (d.callback)
            d.callback(nullptr, d.peer);
        return copy;
    }
    default:
        return invalid(QStringLiteral("unknown message type %1").arg(object->type));
    }
}

QString MessageValue::kindName() const
{
    switch (kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return QStringLiteral("bool");
    case Kind::Int: return QStringLiteral("int");
    case Kind::Double: return QStringLiteral("double");
    case Kind::Text: return QStringLiteral("String");
    case Kind::Array: return QStringLiteral("List");
    case Kind::Bytes: return QStringLiteral("Uint8List");
    case Kind::Invalid: return QStringLiteral("invalid");
    }
    return {};
}

QString MessageValue::toString() const
{
    switch (kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int: return QString::number(toInt());
    case Kind::Double: {
        const double d = toDouble();
        QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
            s += QStringLiteral(".0");
        return s;
    }
    case Kind::Text: return toText();
    case Kind::Array: {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const MessageValue &item : toArray()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += item.toString();
        }
        return out + QLatin1Char(']');
    }
    case Kind::Bytes: {
        QString out = QStringLiteral("[");
        const QByteArray &b = toBytes();
        for (int i = 0; i < b.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            out += QString::number(quint8(b[i]));
        }
        return out + QLatin1Char(']');
    }
    case Kind::Invalid: return QStringLiteral("<invalid: ") + invalidReason() + QLatin1Char('>');
    }
    return {};
}
