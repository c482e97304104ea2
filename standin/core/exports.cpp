// The core's exports: the four support exports, the frame fetch and one
// export per row of the operations table.
#include "core.h"
#include "export_attribute.h"
#include "export_macros.h"
#include "wire_abi.h"

#include <cstring>
#include <new>

namespace {

// Argument lists belong to the core once the UI passed them: copied here
// and released. The core's own come in one block with their bytes (see
// new_uint_8_list_0); a list made otherwise has its bytes apart.
uint8_t* bytesAfter(wire_uint_8_list* list)
{
    // The first byte past the struct, inside the same allocation.
    return reinterpret_cast<uint8_t*>(list + 1);
}

void freeList(wire_uint_8_list* list)
{
    if (!list)
        return;
    // A list whose ptr points just past itself came from new_uint_8_list_0's single block: it is
    // destroyed in place and freed to match that placement new. Any other list, including one with
    // a null ptr, has its bytes from new[] and the struct from new.
    if (list->ptr && list->ptr == bytesAfter(list)) {
        list->~wire_uint_8_list();
        ::operator delete(static_cast<void*>(list));
        return;
    }
    delete[] list->ptr;
    delete list;
}

// Names and type words are literals of the export tables
// (QByteArrayLiteral): a call refers to them without allocating.
CallArg take_TEXT(QByteArray name, wire_uint_8_list* list)
{
    // A null list sets the null flag; an empty one is not null but has empty bytes. The list is
    // freed here either way, so the caller must not use it afterwards.
    CallArg a {std::move(name), QByteArrayLiteral("TEXT"), {}, {}, 0, list == nullptr};
    if (list && list->len > 0)
        a.bytes = QByteArray(reinterpret_cast<const char*>(list->ptr), list->len);
    freeList(list);
    return a;
}

CallArg take_UUID(QByteArray name, wire_uint_8_list* list)
{
    CallArg a = take_TEXT(std::move(name), list);
    a.type = QByteArrayLiteral("UUID");
    return a;
}

CallArg take_STRLIST(QByteArray name, wire_StringList* list)
{
    CallArg a {std::move(name), QByteArrayLiteral("STRLIST"), {}, {}, 0, list == nullptr};
    if (list) {
        // Null or empty items become empty QByteArrays, and each item is freed once copied. After
        // that, the pointer array from new[] and the struct are freed.
        for (int32_t i = 0; i < list->len; ++i) {
            wire_uint_8_list* item = list->ptr[i];
            a.items.append(item && item->len > 0 ? QByteArray(reinterpret_cast<const char*>(item->ptr), item->len)
                                                 : QByteArray());
            freeList(item);
        }
        delete[] list->ptr;
        delete list;
    }
    return a;
}

CallArg take_BOOL(QByteArray name, bool v)
{
    // The bool travels as 0 or 1 in the integer field.
    return CallArg {std::move(name), QByteArrayLiteral("BOOL"), {}, {}, v ? 1 : 0, false};
}

CallArg take_I32(QByteArray name, int32_t v)
{
    return CallArg {std::move(name), QByteArrayLiteral("I32"), {}, {}, v, false};
}

CallArg take_USIZE(QByteArray name, uintptr_t v)
{
    return CallArg {std::move(name), QByteArrayLiteral("USIZE"), {}, {}, qint64(v), false};
}

Call makeCall(QByteArray op, CallKind kind, ResultType result, int64_t port, size_t argCount)
{
    Call call;
    call.op = std::move(op);
    // argCount comes from TESSARO_COUNT, so the pushes made by TESSARO_TAKE never reallocate.
    call.args.reserve(argCount);
    call.kind = kind;
    call.result = result;
    call.port = port;
    return call;
}

void journalSupport(const char* name, qint64 value)
{
    // Checked before the object is built, so with the journal off this costs only a relaxed atomic
    // load.
    if (!Core::instance().journalOn())
        return;
    Core::instance().journal(QJsonObject {{QStringLiteral("export"), QString::fromLatin1(name)},
                                          {QStringLiteral("value"), QString::number(value)}});
}

} // namespace

TESSARO_EXPORT void store_post_object(PostObjectFn post)
{
    journalSupport("store_post_object", 0);
    Core::instance().poster().setPostFunction(post);
}

TESSARO_EXPORT wire_uint_8_list* new_uint_8_list_0(int32_t len)
{
    journalSupport("new_uint_8_list_0", len);
    // For len zero or below, the list keeps the len it was given and has a null ptr; freeList then
    // takes its separate-allocation path.
    if (len <= 0)
        return new wire_uint_8_list {nullptr, len};
    // The bytes right after the list, in one allocation: the UI asks for a
    // list per text argument.
    auto* list = new (::operator new(sizeof(wire_uint_8_list) + size_t(len))) wire_uint_8_list;
    list->len = len;
    list->ptr = bytesAfter(list);
    return list;
}

TESSARO_EXPORT wire_StringList* new_StringList_0(int32_t len)
{
    journalSupport("new_StringList_0", len);
    auto* list = new wire_StringList;
    list->len = len;
    // The slots are value-initialised to null, so a slot the UI never fills reads as an empty item
    // in take_STRLIST.
    list->ptr = len > 0 ? new wire_uint_8_list*[size_t(len)]() : nullptr;
    return list;
}

TESSARO_EXPORT void free_WireSyncReturn(WireSyncReturn value)
{
    journalSupport("free_WireSyncReturn", 0);
    // Released through freeObject, so the value must be the root of a block that toObject made.
    CoreValue::freeObject(value);
}

#ifndef TESSARO_WITHOUT_FRAME_FETCH
// A build without it stands for a core that lacks the frame fetch.
TESSARO_EXPORT const uint8_t* session_get_rgba(const char* sessionId)
{
    if (!sessionId)
        return nullptr;
    // The id is lowercased before lookup, and a null id gives a null frame.
    return Core::instance().currentFrame(QString::fromUtf8(sessionId).toLower());
}
#endif

// Async and stream exports take the UI's port first and pass it through. The export's name,
// written as a literal, becomes call.op.
#define TESSARO_EXPORT_ASYNC(exp, decoder, args)                                                                             \
    TESSARO_EXPORT void wire_##exp(int64_t port TESSARO_PARAMS(args))                                                        \
    {                                                                                                                        \
        Call call = makeCall(QByteArrayLiteral(#exp), CallKind::Async, TESSARO_RESULT_##decoder, port, TESSARO_COUNT(args)); \
        TESSARO_TAKE(args)                                                                                                   \
        Core::instance().handleAsync(std::move(call));                                                                       \
    }
#define TESSARO_EXPORT_STREAM(exp, decoder, args)                                                                             \
    TESSARO_EXPORT void wire_##exp(int64_t port TESSARO_PARAMS(args))                                                         \
    {                                                                                                                         \
        Call call = makeCall(QByteArrayLiteral(#exp), CallKind::Stream, TESSARO_RESULT_##decoder, port, TESSARO_COUNT(args)); \
        TESSARO_TAKE(args)                                                                                                    \
        Core::instance().handleStream(std::move(call));                                                                       \
    }
// A sync export has no port: the leading comma is stripped from its parameters, and the call's
// port is 0.
#define TESSARO_EXPORT_SYNC(exp, decoder, args)                                                                          \
    TESSARO_EXPORT WireSyncReturn wire_##exp(TESSARO_STRIP_COMMA(TESSARO_PARAMS(args)))                                  \
    {                                                                                                                    \
        Call call = makeCall(QByteArrayLiteral(#exp), CallKind::Sync, TESSARO_RESULT_##decoder, 0, TESSARO_COUNT(args)); \
        TESSARO_TAKE(args)                                                                                               \
        return Core::instance().handleSync(std::move(call));                                                             \
    }

// Each row of the operations table expands into the export of its kind.
#define BRISKO_OP(kind, method, exp, decoder, args) TESSARO_EXPORT_##kind(exp, decoder, args)
#include "../../src/bridge/operations.def"
#undef BRISKO_OP
