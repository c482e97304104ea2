/*
 * Turns a core message object into a MessageValue tree that owns its data. fromObject builds one
 * Copier per message; its copy dispatches on the object's type tag and recurses through arrays.
 * The Copier's counts of values and bytes and its stack of arrays in progress are shared across
 * the whole walk, so the limits apply to the message as a whole rather than to each part. Lent
 * external buffers met on the way are appended to the caller's release list, which fromObject
 * rolls back when the result is invalid or an exception escapes.
 */
#include "message_value.h"

#include <QLocale>
#include <cstring>
#include <new>
#include <unordered_set>

MessageValue MessageValue::invalid(QString reason)
{
    return MessageValue(Invalid {std::move(reason)});
}

namespace {

// One deep copy of a message object within the limits of one message.
class Copier {
public:
    Copier(const MessageValue::Limits& limits, std::vector<MessageValue::Release>& releases) :
        limits_(limits), releases_(releases)
    {
    }

    MessageValue copy(const MessageObject* object, int depth)
    {
        if (!object)
            return MessageValue::invalid(QStringLiteral("null message object"));
        // values_ counts every object visited, arrays and nulls included, before its type is
        // looked at, so an array of three ints costs four values.
        if (++values_ > limits_.maxValues)
            return MessageValue::invalid(QStringLiteral("more than %1 values in one message").arg(limits_.maxValues));
        switch (object->type) {
        case kMessageNull:
            return MessageValue();
        case kMessageBool:
            return MessageValue::fromBool(object->value.as_bool);
        case kMessageInt32:
            return MessageValue::fromInt(object->value.as_int32);
        case kMessageInt64:
            return MessageValue::fromInt(object->value.as_int64);
        case kMessageDouble:
            return MessageValue::fromDouble(object->value.as_double);
        case kMessageString:
            return copyText(object->value.as_string);
        case kMessageArray:
            return copyArray(object, depth);
        case kMessageTypedData: {
            const MessageTypedData& d = object->value.as_typed_data;
            return copyBytes(d.values, d.length);
        }
        case kMessageExternalTypedData: {
            const MessageExternalTypedData& d = object->value.as_external_typed_data;
            MessageValue copy = copyBytes(d.data, d.length);
            // The copy is all the UI keeps, so the buffer can go back to the
            // core once the message is accepted; once, however often the
            // message names it.
            if (!copy.isInvalid() && d.callback && lent_.insert(object).second)
                releases_.push_back(MessageValue::Release {d.callback, d.peer});
            return copy;
        }
        default:
            return MessageValue::invalid(QStringLiteral("unknown message type %1").arg(object->type));
        }
    }

private:
    // Compares against the room left rather than adding first, so bytes_ + n can never overflow:
    // with maxBytes 100 and bytes_ 90, n 11 is refused and n 10 is accepted, leaving no room.
    bool spendBytes(qint64 n)
    {
        if (n > limits_.maxBytes - bytes_)
            return false;
        bytes_ += n;
        return true;
    }

    MessageValue copyText(const char* text)
    {
        if (!text)
            return MessageValue::fromText(QString());
        // Never looks further than the longest text a QString holds.
        const size_t n = strnlen(text, size_t(limits_.maxTextBytes) + 1);
        // Scanning at most maxTextBytes + 1 bytes tells a text of exactly the limit from a longer
        // one without finding its end; n exceeds the limit only when the text is too long, and
        // otherwise fits in the int passed to fromUtf8.
        if (qint64(n) > limits_.maxTextBytes)
            return MessageValue::invalid(QStringLiteral("text longer than %1 bytes").arg(limits_.maxTextBytes));
        if (!spendBytes(qint64(n)))
            return MessageValue::invalid(QStringLiteral("more than %1 bytes in one message").arg(limits_.maxBytes));
        return MessageValue::fromText(QString::fromUtf8(text, int(n)));
    }

    MessageValue copyBytes(const uint8_t* bytes, intptr_t length)
    {
        // A null pointer is accepted only with length 0, which gives empty bytes.
        if (length < 0 || (length > 0 && !bytes))
            return MessageValue::invalid(QStringLiteral("malformed typed data"));
        // Checked on its own before the running total, so the error names the size of one
        // oversized block; spendBytes then charges the block to the whole message.
        if (qint64(length) > limits_.maxBytes)
            return MessageValue::invalid(QStringLiteral("typed data of %1 bytes is too large").arg(qint64(length)));
        if (!spendBytes(length))
            return MessageValue::invalid(QStringLiteral("more than %1 bytes in one message").arg(limits_.maxBytes));
        return MessageValue::fromBytes(QByteArray(reinterpret_cast<const char*>(bytes), int(length)));
    }

    MessageValue copyArray(const MessageObject* object, int depth)
    {
        const MessageArray& a = object->value.as_array;
        if (a.length < 0 || (a.length > 0 && !a.values))
            return MessageValue::invalid(QStringLiteral("malformed array"));
        // depth counts the enclosing arrays from 0 at the top object, so with maxDepth 128 the
        // 129th nested array is refused; this bounds the recursion between copy and copyArray.
        if (depth >= limits_.maxDepth)
            return MessageValue::invalid(QStringLiteral("arrays nested deeper than %1").arg(limits_.maxDepth));
        // Checked before anything is reserved: the length may be absurd.
        if (qint64(a.length) > limits_.maxValues)
            return MessageValue::invalid(QStringLiteral("array of %1 values is too long").arg(qint64(a.length)));
        // values_ already includes this array, so its elements must fit in what remains: with
        // maxValues 10 and values_ 4, an array of 7 is refused.
        if (qint64(a.length) > limits_.maxValues - values_)
            return MessageValue::invalid(QStringLiteral("more than %1 values in one message").arg(limits_.maxValues));
        // Only the arrays on the current path are compared, so a real cycle is caught, while the
        // same array listed twice side by side is copied twice, each copy charged to maxValues.
        for (int i = 0; i < depth_; ++i) {
            if (outer(i) == object)
                return MessageValue::invalid(QStringLiteral("array contains itself"));
        }
        // Pushed before its elements are copied, so an element that points back to this array
        // finds it in the scan above.
        push(object);
        std::vector<MessageValue> items;
        items.reserve(size_t(a.length));
        for (intptr_t i = 0; i < a.length; ++i) {
            MessageValue item = copy(a.values[i], depth + 1);
            if (item.isInvalid()) {
                // Popped before returning so the stack stays balanced; the first invalid element
                // ends the whole copy, and its reason becomes the message's.
                --depth_;
                return item;
            }
            items.push_back(std::move(item));
        }
        --depth_;
        return MessageValue::fromArray(std::move(items));
    }

    const MessageValue::Limits& limits_;
    std::vector<MessageValue::Release>& releases_;
    qint64 values_ = 0;
    qint64 bytes_ = 0;
    // The arrays being copied, outermost first: the first few in place, so
    // that a message of the usual depth allocates nothing for them.
    static constexpr int kInPlace = 8;
    // near_ holds the arrays at depths 0 to 7; depth 8 and beyond go to far_ at index depth_ - 8.
    const MessageObject* near_[kInPlace] = {};
    std::vector<const MessageObject*> far_;
    int depth_ = 0;
    const MessageObject* outer(int i) const { return i < kInPlace ? near_[i] : far_[size_t(i - kInPlace)]; }
    void push(const MessageObject* object)
    {
        if (depth_ < kInPlace) {
            near_[depth_] = object;
        } else {
            // far_ is never shrunk when an array finishes, so push cuts it back to the current
            // depth first: at depth_ 9, resize(1) drops stale entries and the new array lands at
            // far_[1].
            far_.resize(size_t(depth_ - kInPlace));
            far_.push_back(object);
        }
        ++depth_;
    }
    // The lent buffers met so far.
    std::unordered_set<const MessageObject*> lent_;
};

} // namespace

MessageValue MessageValue::fromObject(const MessageObject* object, const Limits& limits,
                                      std::vector<Release>& releases) noexcept
{
    // Entries already in releases belong to earlier messages; only those appended from here on are
    // dropped on failure, so the list names buffers only of messages that were copied whole.
    const size_t lentBefore = releases.size();
    try {
        Copier copier(limits, releases);
        MessageValue value = copier.copy(object, 0);
        if (value.isInvalid())
            releases.resize(lentBefore);
        return value;
    } catch (const std::bad_alloc&) {
        releases.resize(lentBefore);
        return invalidNoThrow("out of memory while copying a message");
    } catch (...) {
        releases.resize(lentBefore);
        return invalidNoThrow("the message could not be copied");
    }
}

MessageValue MessageValue::fromObject(const MessageObject* object) noexcept
{
    std::vector<Release> releases;
    // On failure the list comes back empty, so buffers are handed back here only after a
    // successful copy.
    MessageValue value = fromObject(object, Limits(), releases);
    release(releases);
    return value;
}

void MessageValue::release(const std::vector<Release>& releases) noexcept
{
    // Each callback receives a null first argument and the peer recorded with its buffer.
    for (const Release& r : releases)
        r.callback(nullptr, r.peer);
}

MessageValue MessageValue::invalidNoThrow(const char* reason) noexcept
{
    try {
        // Building the QString may itself throw when memory is short.
        return invalid(QString::fromLatin1(reason));
    } catch (...) {
        // Not even the reason fits: an invalid value without one.
        return MessageValue(Invalid {});
    }
}

QString MessageValue::kindName() const
{
    switch (kind()) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return QStringLiteral("bool");
    case Kind::Int:
        return QStringLiteral("int");
    case Kind::Double:
        return QStringLiteral("double");
    case Kind::Text:
        return QStringLiteral("String");
    case Kind::Array:
        return QStringLiteral("List");
    case Kind::Bytes:
        return QStringLiteral("Uint8List");
    case Kind::Invalid:
        return QStringLiteral("invalid");
    }
    // Reached only if kind() yields a value outside the listed enumerators.
    return {};
}

QString MessageValue::toString() const
{
    switch (kind()) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int:
        return QString::number(toInt());
    case Kind::Double: {
        const double d = toDouble();
        // FloatingPointShortest prints the fewest digits that read back as the same double.
        QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // A double that prints like an integer gets ".0" so it still reads as a double: 3.0 prints
        // "3" and becomes "3.0", "1e+20" keeps its 'e', and "nan" and "inf" are recognised by
        // their 'n'.
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
            s += QStringLiteral(".0");
        return s;
    }
    case Kind::Text:
        // Text is printed without quotes, so an array holding the text "a" prints as [a].
        return toText();
    case Kind::Array: {
        QString out = QStringLiteral("[");
        bool first = true;
        for (const MessageValue& item : toArray()) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            // Nested arrays recurse, so an array holding [1, 2] and null prints "[[1, 2], null]".
            out += item.toString();
        }
        return out + QLatin1Char(']');
    }
    case Kind::Bytes: {
        QString out = QStringLiteral("[");
        const QByteArray& b = toBytes();
        for (int i = 0; i < b.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            // Cast through quint8 so every byte prints as 0 to 255: 0xFF gives "255", not "-1"
            // where char is signed.
            out += QString::number(quint8(b[i]));
        }
        return out + QLatin1Char(']');
    }
    case Kind::Invalid:
        return QStringLiteral("<invalid: ") + invalidReason() + QLatin1Char('>');
    }
    return {};
}
