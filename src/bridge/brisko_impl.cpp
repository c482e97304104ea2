/*
 * Defines BriskoImpl's operations by expanding operations.def twice: first into one OpDescriptor
 * per method (the export's name as debug name, then the argument names), then into a method body
 * chosen by the entry's kind. Every body requires a bound platform, then the export, then checks
 * the arguments, and only after that converts them into core memory, so a call that fails early
 * allocates nothing. Async and stream methods keep an early failure inside the BriskoCall or
 * BriskoStream they return, while sync methods run through BriskoPlatform::executeSync. The static
 * wire2api_ decoders turn a reply's MessageValue into the result type or throw TYPE_ERROR.
 */
#include "brisko_impl.h"

#include "brisko_platform.h"

#include <iterator>
#include <limits>

namespace {

// One descriptor per operation: debug name and argument names in wire order.
#define BRISKO_OP(kind, method, exp, decoder, args)                    \
    const char* const kArgs_##method[] = {BRISKO_NAMES(args) nullptr}; \
    const OpDescriptor kOp_##method {#exp, kArgs_##method, int(std::size(kArgs_##method)) - 1};
#include "operations.def"
#undef BRISKO_OP

// The message names the value's kind and the expected type, and the details stay empty; a reply
// that is not text, checked against "String", gives an error of this form.
BridgeError typeError(const MessageValue& value, const char* expected)
{
    return BridgeError(QString::fromLatin1(BridgeError::kTypeError),
                       QStringLiteral("type '%1' is not a subtype of type '%2'")
                           .arg(value.kindName(), QLatin1String(expected)));
}

// An integer that the result type cannot hold is as wrong as a value of
// another kind.
BridgeError rangeError(qint64 value, const char* type)
{
    // For 3000000000 checked against i32, the message reads "3000000000 is out of the range of
    // type 'i32'".
    return BridgeError(QString::fromLatin1(BridgeError::kTypeError),
                       QStringLiteral("%1 is out of the range of type '%2'").arg(value).arg(QLatin1String(type)));
}

} // namespace

// Converters used by BRISKO_CONVERT; `platform` is the method's bridge base.
#define BRISKO_CV_TEXT(x) platform.api2wire_String(x)
#define BRISKO_CV_UUID(x) platform.api2wire_Uuid(x)
#define BRISKO_CV_STRLIST(x) platform.api2wire_StringList(x)
// Scalars pass as they are; only texts, UUIDs and text lists become lists that the core allocates.
#define BRISKO_CV_BOOL(x) static_cast<bool>(x)
#define BRISKO_CV_I32(x) static_cast<int32_t>(x)
#define BRISKO_CV_USIZE(x) static_cast<uintptr_t>(x)
// Checks used by BRISKO_CHECK, before anything is allocated (see
// BriskoPlatform's converters for who frees what).
#define BRISKO_CK_TEXT(x) BriskoPlatform::checkText(x)
// Kinds with no length limit need no check, so these expand to nothing.
#define BRISKO_CK_UUID(x)
#define BRISKO_CK_STRLIST(x) BriskoPlatform::checkStringList(x)
#define BRISKO_CK_BOOL(x)
#define BRISKO_CK_I32(x)
#define BRISKO_CK_USIZE(x)

// Leaves platform_ null, so requirePlatform fails every operation with NOT_INITIALIZED.
BriskoImpl::BriskoImpl() = default;

BriskoImpl::BriskoImpl(SymbolLookup lookup)
{
    // The wire is made first and moved into the platform. If the platform's constructor throws,
    // platform_ stays null and the wire is destroyed along with the partly built platform.
    auto wire = std::make_unique<BriskoWire>(std::move(lookup));
    platform_ = std::make_unique<BriskoPlatform>(std::move(wire));
}

// Moving hands over platform_, and the moved-from object becomes unbound.
BriskoImpl::BriskoImpl(BriskoImpl&& other) noexcept = default;
BriskoImpl& BriskoImpl::operator=(BriskoImpl&& other) noexcept = default;
// Destroying a bound BriskoImpl destroys its platform, which clears the process-wide flag so that
// another binding can be created.
BriskoImpl::~BriskoImpl() = default;

BriskoPlatform& BriskoImpl::requirePlatform() const
{
    // Every operation body calls this first, so an unbound BriskoImpl fails before any export is
    // looked up.
    if (!platform_) {
        throw BridgeError(QString::fromLatin1(BridgeError::kNotInitialized),
                          QStringLiteral("the core library is not loaded"));
    }
    return *platform_;
}

// A failure before the call reaches the core is kept for the awaiter, as a
// task keeps what its body throws.
#define BRISKO_BODY_ASYNC(method, exp, decoder, args)                                           \
    BriskoCall<BRISKO_RT_##decoder> BriskoImpl::method(BRISKO_STRIP_COMMA(BRISKO_PARAMS(args))) \
    {                                                                                           \
        try {                                                                                   \
            BriskoPlatform& platform = requirePlatform();                                       \
            BriskoWire& wire = platform.wire();                                                 \
            wire.require_wire_##exp();                                                          \
            BRISKO_CHECK(args)                                                                  \
            BRISKO_CONVERT(args)                                                                \
            return BriskoCall<BRISKO_RT_##decoder>(                                             \
                platform.ports(), kOp_##method,                                                 \
                [&](int64_t port) { wire.wire_##exp(port BRISKO_PASS(args)); },                 \
                &BriskoImpl::wire2api_##decoder);                                               \
        } catch (...) {                                                                         \
            return BriskoCall<BRISKO_RT_##decoder>::failed(std::current_exception());           \
        }                                                                                       \
    }

// requirePlatform runs outside executeSync, so NOT_INITIALIZED reaches the caller unchanged. The
// export lookup, the checks and the conversions run inside the lambda, so a MISSING_EXPORT,
// INVALID_ARGUMENT or ALLOCATION_FAILED error comes out as EXECUTE_SYNC_ABORT, carrying the
// original message. The lambda captures by reference because executeSync calls it before
// returning.
#define BRISKO_BODY_SYNC(method, exp, decoder, args)                                \
    BRISKO_RT_##decoder BriskoImpl::method(BRISKO_STRIP_COMMA(BRISKO_PARAMS(args))) \
    {                                                                               \
        BriskoPlatform& platform = requirePlatform();                               \
        BriskoWire& wire = platform.wire();                                         \
        return platform.executeSync(                                                \
            kOp_##method,                                                           \
            [&]() -> WireSyncReturn {                                               \
                wire.require_wire_##exp();                                          \
                BRISKO_CHECK(args)                                                  \
                BRISKO_CONVERT(args)                                                \
                return wire.wire_##exp(BRISKO_STRIP_COMMA(BRISKO_PASS(args)));      \
            },                                                                      \
            &BriskoImpl::wire2api_##decoder);                                       \
    }

// The export is called only when the stream is listened to, so the lambda captures by value. It
// copies the wire pointer and the converted argument pointers rather than referring to this frame.
// Only a BridgeError becomes a failed stream; any other exception leaves the method.
#define BRISKO_BODY_STREAM(method, exp, decoder, args)                                            \
    BriskoStream<BRISKO_RT_##decoder> BriskoImpl::method(BRISKO_STRIP_COMMA(BRISKO_PARAMS(args))) \
    {                                                                                             \
        try {                                                                                     \
            BriskoPlatform& platform = requirePlatform();                                         \
            BriskoWire* wire = &platform.wire();                                                  \
            wire->require_wire_##exp();                                                           \
            BRISKO_CHECK(args)                                                                    \
            BRISKO_CONVERT(args)                                                                  \
            return BriskoStream<BRISKO_RT_##decoder>(                                             \
                platform.ports(), kOp_##method,                                                   \
                [=](int64_t port) { wire->wire_##exp(port BRISKO_PASS(args)); },                  \
                &BriskoImpl::wire2api_##decoder);                                                 \
        } catch (const BridgeError& e) {                                                          \
            return BriskoStream<BRISKO_RT_##decoder>::failed(e);                                  \
        }                                                                                         \
    }

// Second expansion: each entry of operations.def now produces its method body through
// BRISKO_BODY_ASYNC, BRISKO_BODY_SYNC or BRISKO_BODY_STREAM, chosen by its kind.
#define BRISKO_OP(kind, method, exp, decoder, args) BRISKO_BODY_##kind(method, exp, decoder, args)
#include "operations.def"
#undef BRISKO_OP

// A unit result accepts any value and ignores it.
void BriskoImpl::wire2api_unit(const MessageValue&)
{
}

QString BriskoImpl::wire2api_String(const MessageValue& raw)
{
    if (!raw.isText())
        throw typeError(raw, "String");
    return raw.toText();
}

std::optional<QString> BriskoImpl::wire2api_opt_String(const MessageValue& raw)
{
    // Null means "no text". Any other value that is not text still fails, as a String type error.
    if (raw.isNull())
        return std::nullopt;
    return wire2api_String(raw);
}

bool BriskoImpl::wire2api_bool(const MessageValue& raw)
{
    if (!raw.isBool())
        throw typeError(raw, "bool");
    return raw.toBool();
}

std::optional<bool> BriskoImpl::wire2api_opt_box_autoadd_bool(const MessageValue& raw)
{
    if (raw.isNull())
        return std::nullopt;
    return wire2api_bool(raw);
}

// toInt gives 64 bits, so a valid integer can still be too wide for i32.
int BriskoImpl::wire2api_i32(const MessageValue& raw)
{
    if (!raw.isInt())
        throw typeError(raw, "int");
    const qint64 v = raw.toInt();
    // For example, 2147483648 passes the kind check but fails here, while -2147483648 passes.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw rangeError(v, "i32");
    return static_cast<int>(v);
}

// The wire's integers are 64-bit already, so there is no range to check.
qint64 BriskoImpl::wire2api_i64(const MessageValue& raw)
{
    if (!raw.isInt())
        throw typeError(raw, "int");
    return raw.toInt();
}

quint64 BriskoImpl::wire2api_usize(const MessageValue& raw)
{
    if (!raw.isInt())
        throw typeError(raw, "int");
    const qint64 v = raw.toInt();
    // A negative value such as -1 fails; values from 0 to the qint64 maximum pass.
    if (v < 0)
        throw rangeError(v, "usize");
    return static_cast<quint64>(v);
}

double BriskoImpl::wire2api_f64(const MessageValue& raw)
{
    if (!raw.isDouble())
        throw typeError(raw, "double");
    return raw.toDouble();
}

QStringList BriskoImpl::wire2api_StringList(const MessageValue& raw)
{
    if (!raw.isArray())
        throw typeError(raw, "List<dynamic>");
    QStringList out;
    // Every item must be text: the first item that is not aborts the whole list with a String type
    // error.
    out.reserve(int(raw.toArray().size()));
    for (const MessageValue& item : raw.toArray())
        out.append(wire2api_String(item));
    return out;
}

EventToUI BriskoImpl::wire2api_event_to_ui(const MessageValue& raw)
{
    if (!raw.isArray())
        throw typeError(raw, "List<dynamic>");
    const std::vector<MessageValue>& items = raw.toArray();
    // The first item tags the variant. An empty array or a tag that is not an integer falls
    // through to the final throw.
    if (!items.empty() && items[0].isInt()) {
        switch (items[0].toInt()) {
        case 0:
            // [0] with no text is reported as a String type error, as if the missing item were
            // null.
            if (items.size() < 2)
                throw typeError(MessageValue(), "String");
            return EventToUI::event(wire2api_String(items[1]));
        case 1:
            // Any items after the tag are ignored.
            return EventToUI::rgba();
        default:
            break;
        }
    }
    // This code is a literal, not one of BridgeError's named constants.
    throw BridgeError(QStringLiteral("UNREACHABLE"), QStringLiteral("unreachable"));
}
