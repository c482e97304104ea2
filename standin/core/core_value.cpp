#include "core_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVarLengthArray>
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

// The room a value's tree takes in one block: its objects, the element
// lists of its arrays, and the bytes of its texts and typed data after
// them. Texts are converted once, on the way, and kept for the fill.
struct CoreValue::Layout {
    size_t objects = 0;
    size_t pointers = 0;
    size_t bytes = 0;
    QVarLengthArray<QByteArray, 4> texts;
};

void CoreValue::measure(Layout& layout) const
{
    ++layout.objects;
    if (const auto* text = std::get_if<QString>(&value_)) {
        layout.texts.push_back(text->toUtf8());
        layout.bytes += size_t(layout.texts.back().size()) + 1;
    } else if (const auto* list = std::get_if<std::vector<CoreValue>>(&value_)) {
        layout.pointers += list->size();
        for (const CoreValue& v : *list)
            v.measure(layout);
    } else if (const auto* data = std::get_if<Bytes>(&value_)) {
        layout.bytes += size_t(data->data.size()) + 1;
    }
}

MessageObject* CoreValue::fill(Block& block) const
{
    MessageObject* o = block.objects++;
    std::memset(o, 0, sizeof(*o));
    std::visit(
        [&](const auto& v) {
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
                const QByteArray& utf8 = block.layout->texts[qsizetype(block.text++)];
                o->value.as_string = block.bytes;
                std::memcpy(block.bytes, utf8.constData(), size_t(utf8.size()) + 1);
                block.bytes += utf8.size() + 1;
            } else if constexpr (std::is_same_v<T, std::vector<CoreValue>>) {
                o->type = 6;
                o->value.as_array.length = intptr_t(v.size());
                o->value.as_array.values = v.empty() ? nullptr : block.pointers;
                MessageObject** values = block.pointers;
                block.pointers += v.size();
                for (size_t i = 0; i < v.size(); ++i)
                    values[i] = v[i].fill(block);
            } else if constexpr (std::is_same_v<T, BareTag>) {
                o->type = v.tag;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                o->type = 7;
                o->value.as_typed_data.type = 2; // uint8
                o->value.as_typed_data.length = intptr_t(v.data.size());
                auto* copy = reinterpret_cast<uint8_t*>(block.bytes);
                std::memcpy(copy, v.data.constData(), size_t(v.data.size()));
                block.bytes += v.data.size() + 1;
                o->value.as_typed_data.values = copy;
            }
        },
        value_);
    return o;
}

MessageObject* CoreValue::toObject() const
{
    // One allocation for the whole tree: a reply is posted for every call
    // and every event, and its parts all go at once.
    Layout layout;
    measure(layout);
    const size_t size = layout.objects * sizeof(MessageObject) + layout.pointers * sizeof(MessageObject*) + layout.bytes;
    auto* memory = static_cast<char*>(::operator new(size));
    Block block;
    block.objects = reinterpret_cast<MessageObject*>(memory);
    block.pointers = reinterpret_cast<MessageObject**>(memory + layout.objects * sizeof(MessageObject));
    block.bytes = memory + layout.objects * sizeof(MessageObject) + layout.pointers * sizeof(MessageObject*);
    block.layout = &layout;
    return fill(block);
}

void CoreValue::freeObject(MessageObject* o)
{
    // The root is the start of its tree's block.
    ::operator delete(static_cast<void*>(o));
}
