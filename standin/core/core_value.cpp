#include "core_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>

CoreValue CoreValue::list(const QStringList& texts)
{
    std::vector<CoreValue> items;
    items.reserve(size_t(texts.size()));
    for (const QString& t : texts)
        items.emplace_back(t);
    return CoreValue(std::move(items));
}

CoreValue CoreValue::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return CoreValue(json.toBool());
    case QJsonValue::Double: {
        const double d = json.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return CoreValue(qint64(d));
        return CoreValue(d);
    }
    case QJsonValue::String:
        return CoreValue(json.toString());
    case QJsonValue::Array: {
        std::vector<CoreValue> items;
        for (const QJsonValue& v : json.toArray())
            items.push_back(fromJson(v));
        return CoreValue(std::move(items));
    }
    case QJsonValue::Object: {
        const QJsonObject o = json.toObject();
        if (o.contains(QLatin1String("i32")))
            return CoreValue(Int32 {int32_t(o.value(QLatin1String("i32")).toInt())});
        if (o.contains(QLatin1String("tag")))
            return CoreValue(BareTag {int32_t(o.value(QLatin1String("tag")).toInt())});
        if (o.contains(QLatin1String("bytes")))
            return CoreValue(Bytes {QByteArray::fromHex(o.value(QLatin1String("bytes")).toString().toLatin1())});
        return CoreValue();
    }
    default:
        return CoreValue();
    }
}

CoreValue CoreValue::fromJsonText(const QByteArray& text)
{
    // Wrapped so that a bare scalar parses too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    return fromJson(doc.array().at(0));
}

MessageObject* CoreValue::toObject() const
{
    auto* o = new MessageObject;
    std::memset(o, 0, sizeof(*o));
    std::visit(
        [o](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                o->type = 0;
            } else if constexpr (std::is_same_v<T, bool>) {
                o->type = 1;
                o->value.as_bool = v;
            } else if constexpr (std::is_same_v<T, Int32>) {
                o->type = 2;
                o->value.as_int32 = v.v;
            } else if constexpr (std::is_same_v<T, qint64>) {
                o->type = 3;
                o->value.as_int64 = v;
            } else if constexpr (std::is_same_v<T, double>) {
                o->type = 4;
                o->value.as_double = v;
            } else if constexpr (std::is_same_v<T, QString>) {
                o->type = 5;
                const QByteArray utf8 = v.toUtf8();
                o->value.as_string = new char[size_t(utf8.size()) + 1];
                std::memcpy(o->value.as_string, utf8.constData(), size_t(utf8.size()) + 1);
            } else if constexpr (std::is_same_v<T, std::vector<CoreValue>>) {
                o->type = 6;
                o->value.as_array.length = intptr_t(v.size());
                o->value.as_array.values = v.empty() ? nullptr : new MessageObject*[v.size()];
                for (size_t i = 0; i < v.size(); ++i)
                    o->value.as_array.values[i] = v[i].toObject();
            } else if constexpr (std::is_same_v<T, BareTag>) {
                o->type = v.tag;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                o->type = 7;
                o->value.as_typed_data.type = 2; // uint8
                o->value.as_typed_data.length = intptr_t(v.data.size());
                auto* copy = new uint8_t[size_t(v.data.size()) + 1];
                std::memcpy(copy, v.data.constData(), size_t(v.data.size()));
                o->value.as_typed_data.values = copy;
            }
        },
        value_);
    return o;
}

void CoreValue::freeObject(MessageObject* o)
{
    if (!o)
        return;
    switch (o->type) {
    case 5:
        delete[] o->value.as_string;
        break;
    case 6:
        for (intptr_t i = 0; i < o->value.as_array.length; ++i)
            freeObject(o->value.as_array.values[i]);
        delete[] o->value.as_array.values;
        break;
    case 7:
        delete[] o->value.as_typed_data.values;
        break;
    default:
        break;
    }
    delete o;
}
