/*
 * Turns UI values into lists that the core allocates and turns the core's replies and sync returns
 * into values or BridgeErrors. The constructor claims a process-wide flag before it creates the
 * receive ports and registers ReceivePorts::post with the core; the destructor gives both up
 * again. Texts are measured in UTF-8 (utf8Length) before a list is asked for and written straight
 * into it (encodeUtf8), and the two functions count each UTF-16 unit the same way. Async replies
 * and stream items go through decodeReply by their leading action, and sync returns go through
 * unpackSyncReturn, with details that carry a stack trace only on failure.
 */
#include "brisko_platform.h"

#include <atomic>
#include <cstring>
#include <limits>

namespace {

// Set while a BriskoPlatform exists. The constructor's exchange both tests and sets it in one
// step.
std::atomic<bool> g_platformExists {false};

BridgeError typeError(const MessageValue& value, const char* expected)
{
    return BridgeError(QString::fromLatin1(BridgeError::kTypeError),
                       QStringLiteral("type '%1' is not a subtype of type '%2'")
                           .arg(value.kindName(), QLatin1String(expected)));
}

// UTF-8 length of a UTF-16 text; a lone surrogate counts as U+FFFD. Up to
// three bytes per UTF-16 unit: a long text needs more than 32 bits.
qint64 utf8Length(const QString& text)
{
    // Counts per UTF-16 unit. For "aé€" followed by an emoji written as a surrogate pair, this
    // gives 1 + 2 + 3 + 4 = 10 bytes.
    const QChar* p = text.constData();
    const int n = text.size();
    int64_t len = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            len += 1;
        } else if (c < 0x800) {
            len += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            len += 4;
            ++i;
        } else {
            // A lone surrogate counts 3 bytes, matching the U+FFFD that encodeUtf8 writes in its
            // place.
            len += 3;
        }
    }
    return len;
}

BridgeError allocationFailed(const char* what, int32_t len)
{
    return BridgeError(QString::fromLatin1(BridgeError::kAllocationFailed),
                       QStringLiteral("the core gave no memory for %1 of %2").arg(QLatin1String(what)).arg(len));
}

// A list that the core's allocator gave: there, with a buffer for len items.
template <typename List>
List* checkedList(List* list, int32_t len, const char* what)
{
    // A zero-length list with a null buffer is accepted; a null list, or a null buffer for at
    // least one item, is not.
    if (!list || (len > 0 && !list->ptr))
        throw allocationFailed(what, len);
    return list;
}

// `out` must hold exactly utf8Length(text) bytes. Both functions treat pairs and lone surrogates
// alike, so the bytes written match the count.
void encodeUtf8(const QString& text, uint8_t* out)
{
    const QChar* p = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), p[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        // For é (U+00E9), this writes 0xC3 then 0xA9: 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
        if (c < 0x80) {
            *out++ = uint8_t(c);
        } else if (c < 0x800) {
            *out++ = uint8_t(0xC0 | (c >> 6));
            *out++ = uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = uint8_t(0xE0 | (c >> 12));
            *out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *out++ = uint8_t(0x80 | (c & 0x3F));
        } else {
            *out++ = uint8_t(0xF0 | (c >> 18));
            *out++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
            *out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *out++ = uint8_t(0x80 | (c & 0x3F));
        }
    }
}

// Converts a reply's details for BridgeError: arrays become nested QVariantLists, and null becomes
// an empty QVariant.
QVariant toVariant(const MessageValue& v)
{
    switch (v.kind()) {
    case MessageValue::Kind::Null:
        return {};
    case MessageValue::Kind::Bool:
        return v.toBool();
    case MessageValue::Kind::Int:
        return v.toInt();
    case MessageValue::Kind::Double:
        return v.toDouble();
    case MessageValue::Kind::Text:
        return v.toText();
    case MessageValue::Kind::Bytes:
        return v.toBytes();
    case MessageValue::Kind::Array: {
        QVariantList list;
        for (const MessageValue& item : v.toArray())
            list.append(toVariant(item));
        return list;
    }
    case MessageValue::Kind::Invalid:
        // An unreadable value keeps its text form, so the details still show something.
        return v.toString();
    }
    return {};
}

} // namespace

BriskoPlatform::BriskoPlatform(std::unique_ptr<BriskoWire> wire) :
    wire_(std::move(wire))
{
    // The exchange returns the previous value. When it was already true, the existing platform
    // keeps the flag, and nothing here is created or registered.
    if (g_platformExists.exchange(true)) {
        throw BridgeError(QString::fromLatin1(BridgeError::kAlreadyInitialized),
                          QStringLiteral("the bridge of this instance exists already"));
    }
    // If creating the ports or registering the post function throws, the ports are dropped and the
    // flag is released before the error goes on.
    try {
        ports_ = std::make_unique<ReceivePorts>();
        wire_->store_post_object(&ReceivePorts::post);
    } catch (...) {
        ports_.reset();
        g_platformExists = false;
        throw;
    }
}

BriskoPlatform::~BriskoPlatform()
{
    // The ports go first, and only then is the flag cleared, so the next platform can be created
    // only once these ports are gone.
    ports_.reset();
    g_platformExists = false;
}

void BriskoPlatform::checkText(const QString& text)
{
    // Cheap for every text that can be long enough: the count is taken only
    // when three bytes per unit could pass the limit.
    if (qint64(text.size()) * 3 <= std::numeric_limits<int32_t>::max())
        return;
    const qint64 len = utf8Length(text);
    // Only the real UTF-8 length decides: 800000000 ASCII units make 800000000 bytes and pass.
    if (len > std::numeric_limits<int32_t>::max()) {
        throw BridgeError(QString::fromLatin1(BridgeError::kInvalidArgument),
                          QStringLiteral("a text argument of %1 bytes of UTF-8 is longer than the %2 bytes a list carries")
                              .arg(len)
                              .arg(std::numeric_limits<int32_t>::max()));
    }
}

void BriskoPlatform::checkStringList(const QStringList& texts)
{
    for (const QString& text : texts)
        checkText(text);
}

wire_uint_8_list* BriskoPlatform::api2wire_uint_8_list(const uint8_t* bytes, int32_t len)
{
    wire_uint_8_list* list = checkedList(wire_->new_uint_8_list_0(len), len, "a list");
    // With len 0 the buffer may be null, so nothing is copied.
    if (len > 0)
        std::memcpy(list->ptr, bytes, size_t(len));
    return list;
}

wire_uint_8_list* BriskoPlatform::api2wire_String(const QString& text)
{
    checkText(text);
    // checkText has capped the length at INT32_MAX, so the narrowing keeps its value.
    const int32_t len = int32_t(utf8Length(text));
    wire_uint_8_list* list = checkedList(wire_->new_uint_8_list_0(len), len, "a text");
    if (len > 0)
        encodeUtf8(text, list->ptr);
    return list;
}

void BriskoPlatform::uuidBytes(const QUuid& uuid, uint8_t (&bytes)[16])
{
    // data1, data2 and data3 are written most significant byte first and data4 as it is, giving
    // the byte order of the canonical text.
    bytes[0] = uint8_t(uuid.data1 >> 24);
    bytes[1] = uint8_t(uuid.data1 >> 16);
    bytes[2] = uint8_t(uuid.data1 >> 8);
    bytes[3] = uint8_t(uuid.data1);
    bytes[4] = uint8_t(uuid.data2 >> 8);
    bytes[5] = uint8_t(uuid.data2);
    bytes[6] = uint8_t(uuid.data3 >> 8);
    bytes[7] = uint8_t(uuid.data3);
    std::memcpy(bytes + 8, uuid.data4, 8);
}

wire_uint_8_list* BriskoPlatform::api2wire_Uuid(const QUuid& uuid)
{
    uint8_t bytes[16];
    uuidBytes(uuid, bytes);
    return api2wire_uint_8_list(bytes, 16);
}

wire_StringList* BriskoPlatform::api2wire_StringList(const QStringList& texts)
{
    // Every text is checked before the first list is asked for.
    checkStringList(texts);
    // A QStringList's size is an int, so it fits int32_t.
    const int32_t len = int32_t(texts.size());
    wire_StringList* list = checkedList(wire_->new_StringList_0(len), len, "a list of texts");
    // Each text becomes its own list from the core. If one fails, the outer list is left partly
    // filled.
    for (int i = 0; i < texts.size(); ++i)
        list->ptr[i] = api2wire_String(texts.at(i));
    return list;
}

BriskoPlatform::Reply BriskoPlatform::decodeReply(MessageValue&& message)
{
    // A message that could not be read gets its own code, ahead of any shape check.
    if (message.isInvalid()) {
        throw BridgeError(QString::fromLatin1(BridgeError::kUnsupportedMessage),
                          QStringLiteral("Unreadable message: ") + message.invalidReason());
    }
    // Every reply must be a non-empty array whose first item is an integer action.
    if (!message.isArray() || message.toArray().empty() || !message.toArray().front().isInt())
        throw typeError(message, "List<dynamic> starting with an action");
    std::vector<MessageValue>& items = message.toArray();
    const qint64 action = items.front().toInt();
    switch (action) {
    case 0:
        // [0] without a value is not accepted and ends as an unsupported message.
        if (items.size() < 2)
            break;
        // The value is moved out of the message, since the message is not used afterwards.
        return Reply {false, std::move(items[1])};
    case 1: {
        // An error reply needs a code, a message and details. With fewer items, it ends as an
        // unsupported message.
        if (items.size() < 4)
            break;
        if (!items[1].isText())
            throw typeError(items[1], "String");
        if (!items[2].isText())
            throw typeError(items[2], "String");
        // The core's own code becomes the error's code, so callers may see codes beyond the ones
        // BridgeError names.
        throw BridgeError(items[1].toText(), items[2].toText(), toVariant(items[3]));
    }
    case 2:
        return Reply {true, {}};
    default:
        break;
    }
    // For [7], the message reads "Unsupported message, action=7 raw=" followed by the message's
    // text form.
    throw BridgeError(QString::fromLatin1(BridgeError::kUnsupportedMessage),
                      QStringLiteral("Unsupported message, action=%1 raw=%2").arg(action).arg(message.toString()));
}

MessageValue BriskoPlatform::takeSingleReply(MessageValue&& message)
{
    Reply reply = decodeReply(std::move(message));
    // Only stream readers accept action 2; a single reply may not end a stream.
    if (reply.endOfStream)
        throw BridgeError(QString::fromLatin1(BridgeError::kCloseStream), QStringLiteral("Close stream"));
    return std::move(reply.value);
}

QString BriskoPlatform::syncAbortDetails(const OpDescriptor& op)
{
    // Gives the operation's debug name, a newline, then the stack at the point of failure.
    return QString::fromLatin1(op.debugName) + QLatin1Char('\n') + currentStackTrace();
}

MessageValue BriskoPlatform::unpackSyncReturn(const MessageObject* object, const OpDescriptor& op)
{
    // The stack is read only when the call fails: sync calls must stay cheap.
    auto details = [&op] { return syncAbortDetails(op); };
    // The common answer, [payload, true], is read without copying the pair
    // around the payload: a sync call is made per frame.
    if (object && object->type == kMessageArray && object->value.as_array.length == 2 && object->value.as_array.values) {
        const MessageObject* const* items = object->value.as_array.values;
        // The payload must not be the array itself, and the flag must be a true bool. Anything
        // else takes the general path below.
        if (items[0] && items[1] && items[0] != object && items[1]->type == kMessageBool && items[1]->value.as_bool) {
            MessageValue payload = MessageValue::fromObject(items[0]);
            // An unreadable payload is not returned here; the general path reports it.
            if (!payload.isInvalid())
                return payload;
        }
    }
    MessageValue value = MessageValue::fromObject(object);
    if (value.isInvalid()) {
        throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSyncAbort),
                          QStringLiteral("Unreadable sync return: ") + value.invalidReason(), details());
    }
    // Exactly two items are required: [payload, ok].
    if (!value.isArray() || value.toArray().size() != 2) {
        throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSyncAbort),
                          QStringLiteral("Malformed sync return: ") + value.toString(), details());
    }
    const std::vector<MessageValue>& items = value.toArray();
    if (!items[1].isBool()) {
        const BridgeError e = typeError(items[1], "bool");
        throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSyncAbort), e.message(), details());
    }
    // [text, false] is the core reporting a failure. The text becomes the message of EXECUTE_SYNC,
    // with no stack in the details.
    if (!items[1].toBool()) {
        if (!items[0].isText()) {
            const BridgeError e = typeError(items[0], "String");
            throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSyncAbort), e.message(), details());
        }
        throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSync), items[0].toText(), QVariant());
    }
    return items[0];
}

void BriskoPlatform::releaseSyncReturn(WireSyncReturn value) noexcept
{
    try {
        // Releases each sync return once; executeSync calls this from its guard after it has
        // unpacked the return.
        wire_->free_WireSyncReturn(value);
    } catch (...) {
        // A core without free_WireSyncReturn leaks the return; the call's
        // own outcome still stands.
    }
}
