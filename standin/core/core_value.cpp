/*
 * Turns a value tree into message objects laid out in one contiguous block, in two passes over the
 * tree. measure walks it depth-first and counts objects, array element slots and payload bytes
 * into a Layout; writeTree splits the block into those three regions in that order, and fill walks
 * the tree again in the same order and writes into them. Texts with surrogates are converted to
 * UTF-8 during measure and used by index during fill, so both passes must visit nodes in the same
 * order. toObject gives each tree its own block, released through freeObject; toObjectIn reuses a
 * Scratch buffer. fromJson and fromJsonText read the tests' notation.
 */
#include "core_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVarLengthArray>
#include <cmath>
#include <cstdint>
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
        // The bound stays below 2^53, where a double holds every integer exactly: 3.0 becomes
        // qint64 3, 3.5 stays a double, and 1e16 stays a double even though it is integral.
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
        // The keys are checked in the order i32, tag, bytes, and the first one present wins; an
        // object with none of them becomes an empty value.
        if (o.contains(QLatin1String("i32")))
            return CoreValue(Int32 {int32_t(o.value(QLatin1String("i32")).toInt())});
        if (o.contains(QLatin1String("tag")))
            return CoreValue(BareTag {int32_t(o.value(QLatin1String("tag")).toInt())});
        if (o.contains(QLatin1String("bytes")))
            return CoreValue(Bytes {QByteArray::fromHex(o.value(QLatin1String("bytes")).toString().toLatin1())});
        return CoreValue();
    }
    default:
        // Null and Undefined both land here, and so does any type not handled above.
        return CoreValue();
    }
}

CoreValue CoreValue::fromJsonText(const QByteArray& text)
{
    // Wrapped so that a bare scalar parses too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    // If the text does not parse, the array is empty and at(0) is Undefined, so the result is an
    // empty value; "5" is read as "[5]" and gives 5.
    return fromJson(doc.array().at(0));
}

namespace {

// Whether four UTF-16 units are all ASCII: runs of them, most of any text,
// are measured and written four at a time.
bool ascii4(const QChar* p)
{
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // The mask tests bits 7 to 15 of each 16-bit lane, so zero means every unit is below 0x80.
    // memcpy avoids an unaligned or aliased load, and the result is the same on either byte order.
    return (x & 0xFF80FF80FF80FF80u) == 0;
}

// The UTF-8 length of a text without surrogates, or -1 for one with them:
// those go through Qt's converter, which keeps its own handling of broken
// pairs. Replies are mostly such plain texts, written straight into the
// block without a converted copy.

qsizetype plainUtf8Length(const QString& text)
{
    qsizetype n = 0;
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    for (; p < end; ++p) {
        if (end - p >= 4 && ascii4(p)) {
            n += 4;
            // This and the loop's ++p together move past all four units.
            p += 3;
            continue;
        }
        const QChar c = *p;
        const char16_t u = c.unicode();
        // One byte below 0x80, two below 0x800, three for the rest of the BMP; for example 0xE9
        // takes 2. Any surrogate, whether paired or lone, means the text takes Qt's path.
        if (u < 0x80)
            n += 1;
        else if (u < 0x800)
            n += 2;
        else if (QChar::isSurrogate(u))
            return -1;
        else
            n += 3;
    }
    return n;
}

// Writes exactly plainUtf8Length(text) bytes and no terminator; it is only called once that length
// is known to be non-negative. For example 0xE9 is written as 0xC3, 0xA9.
char* writePlainUtf8(const QString& text, char* out)
{
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    for (; p < end; ++p) {
        if (end - p >= 4 && ascii4(p)) {
            out[0] = char(p[0].unicode());
            out[1] = char(p[1].unicode());
            out[2] = char(p[2].unicode());
            out[3] = char(p[3].unicode());
            out += 4;
            p += 3;
            continue;
        }
        const QChar c = *p;
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace

// The room a value's tree takes in one block: its objects, the element
// lists of its arrays, and the bytes of its texts and typed data after
// them. Texts with surrogates are converted once, on the way, and kept
// for the fill.
struct CoreValue::Layout {
    size_t objects = 0;
    size_t pointers = 0;
    size_t bytes = 0;
    QVarLengthArray<QByteArray, 1> texts;

    // The regions are summed in the same order that writeTree lays them out: objects, then pointer
    // slots, then bytes.
    size_t size() const { return objects * sizeof(MessageObject) + pointers * sizeof(MessageObject*) + bytes; }
};

void CoreValue::measure(Layout& layout) const
{
    // Every node counts as one object, including empty values and scalars.
    ++layout.objects;
    if (const auto* text = std::get_if<QString>(&value_)) {
        const qsizetype plain = plainUtf8Length(*text);
        if (plain >= 0) {
            layout.bytes += size_t(plain) + 1;
        } else {
            layout.texts.push_back(text->toUtf8());
            layout.bytes += size_t(layout.texts.back().size()) + 1;
        }
    } else if (const auto* list = std::get_if<std::vector<CoreValue>>(&value_)) {
        layout.pointers += list->size();
        for (const CoreValue& v : *list)
            v.measure(layout);
    } else if (const auto* data = std::get_if<Bytes>(&value_)) {
        // Typed data reserves one byte beyond its data, to match the advance in fill, so the byte
        // count stays in step.
        layout.bytes += size_t(data->data.size()) + 1;
    } else if (const auto* utf8 = std::get_if<Utf8>(&value_)) {
        layout.bytes += size_t(utf8->text.size()) + 1;
    }
}

MessageObject* CoreValue::fill(Block& block) const
{
    MessageObject* o = block.objects++;
    // Zeroing the object leaves every union byte that the variant does not set at 0; a BareTag
    // depends on this.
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
                o->value.as_string = block.bytes;
                if (plainUtf8Length(v) >= 0) {
                    block.bytes = writePlainUtf8(v, block.bytes);
                    *block.bytes++ = 0;
                } else {
                    // block.text counts through the converted texts in the same depth-first order
                    // in which measure pushed them.
                    const QByteArray& utf8 = block.layout->texts[qsizetype(block.text++)];
                    std::memcpy(block.bytes, utf8.constData(), size_t(utf8.size()) + 1);
                    block.bytes += utf8.size() + 1;
                }
            } else if constexpr (std::is_same_v<T, Utf8>) {
                o->type = 5;
                o->value.as_string = block.bytes;
                std::memcpy(block.bytes, v.text.constData(), size_t(v.text.size()));
                block.bytes += v.text.size();
                *block.bytes++ = 0;
            } else if constexpr (std::is_same_v<T, std::vector<CoreValue>>) {
                o->type = 6;
                o->value.as_array.length = intptr_t(v.size());
                // An empty array gets a null values pointer and takes no slots. The array's own
                // slots are reserved before its children are filled, so a nested array's slots
                // follow its parent's.
                o->value.as_array.values = v.empty() ? nullptr : block.pointers;
                MessageObject** values = block.pointers;
                block.pointers += v.size();
                for (size_t i = 0; i < v.size(); ++i)
                    values[i] = v[i].fill(block);
            } else if constexpr (std::is_same_v<T, BareTag>) {
                // Only the tag is set; the value stays as zeroed above.
                o->type = v.tag;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                o->type = 7;
                o->value.as_typed_data.type = 2; // uint8
                o->value.as_typed_data.length = intptr_t(v.data.size());
                auto* copy = reinterpret_cast<uint8_t*>(block.bytes);
                std::memcpy(copy, v.data.constData(), size_t(v.data.size()));
                // The extra byte counted in measure is skipped here and not written.
                block.bytes += v.data.size() + 1;
                o->value.as_typed_data.values = copy;
            }
        },
        value_);
    return o;
}

MessageObject* CoreValue::writeTree(void* memory, const Layout& layout, bool asSuccess) const
{
    auto* bytes = static_cast<char*>(memory);
    Block block;
    block.objects = reinterpret_cast<MessageObject*>(bytes);
    block.pointers = reinterpret_cast<MessageObject**>(bytes + layout.objects * sizeof(MessageObject));
    block.bytes = bytes + layout.objects * sizeof(MessageObject) + layout.pointers * sizeof(MessageObject*);
    block.layout = &layout;
    if (!asSuccess)
        return fill(block);
    // [0, value], without a list of values made for it first.
    MessageObject* root = block.objects++;
    MessageObject* action = block.objects++;
    std::memset(root, 0, sizeof(*root));
    std::memset(action, 0, sizeof(*action));
    root->type = 6;
    root->value.as_array.length = 2;
    root->value.as_array.values = block.pointers;
    MessageObject** items = block.pointers;
    block.pointers += 2;
    action->type = 3;
    action->value.as_int64 = 0;
    items[0] = action;
    items[1] = fill(block);
    return root;
}

MessageObject* CoreValue::toObject() const
{
    // One allocation for the whole tree: its parts all go at once.
    Layout layout;
    measure(layout);
    // A tree from here is never written as a success reply, so its root is always the value's own
    // object at the start of the block.
    return writeTree(::operator new(layout.size()), layout, false);
}

MessageObject* CoreValue::toObjectIn(Scratch& scratch, bool asSuccess) const
{
    Layout layout;
    if (asSuccess) {
        layout.objects += 2;
        layout.pointers += 2;
    }
    measure(layout);
    return writeTree(scratch.take(layout.size()), layout, asSuccess);
}

void* CoreValue::Scratch::take(size_t size)
{
    // The size is rounded up to whole max_align_t units; for example 100 bytes with 16-byte units
    // gives 7 units, or 112 bytes.
    const size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    if (units_ < units) {
        // Growing replaces the buffer without copying it, so the tree written before is gone.
        memory_.reset(new std::max_align_t[units]);
        units_ = units;
    }
    return memory_.get();
}

void CoreValue::Scratch::trim()
{
    // A buffer at or under kKept is kept. A larger one is dropped whole, and the next take
    // allocates again.
    if (units_ * sizeof(std::max_align_t) > kKept) {
        memory_.reset();
        units_ = 0;
    }
}

void CoreValue::freeObject(MessageObject* o)
{
    // The root is the start of its tree's block.
    ::operator delete(static_cast<void*>(o));
}
