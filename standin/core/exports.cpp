// The core's exports: the four support exports, the frame fetch and one
// export per row of the operations table.
#include "core.h"
#include "export_attribute.h"
#include "export_macros.h"
#include "wire_abi.h"

#include <cstring>

namespace {

// Names and type words are literals of the export tables: the call refers
// to them instead of copying them at every call.
QByteArray literal(const char* text)
{
    return QByteArray::fromRawData(text, int(std::strlen(text)));
}

// Argument lists belong to the core once the UI passed them: copied here
// and released.
void freeList(wire_uint_8_list* list)
{
    if (!list)
        return;
    delete[] list->ptr;
    delete list;
}

CallArg take_TEXT(const char* name, wire_uint_8_list* list)
{
    CallArg a {literal(name), literal("TEXT"), {}, {}, 0, list == nullptr};
    if (list && list->len > 0)
        a.bytes = QByteArray(reinterpret_cast<const char*>(list->ptr), list->len);
    freeList(list);
    return a;
}

CallArg take_UUID(const char* name, wire_uint_8_list* list)
{
    CallArg a = take_TEXT(name, list);
    a.type = literal("UUID");
    return a;
}

CallArg take_STRLIST(const char* name, wire_StringList* list)
{
    CallArg a {literal(name), literal("STRLIST"), {}, {}, 0, list == nullptr};
    if (list) {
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

CallArg take_BOOL(const char* name, bool v)
{
    return CallArg {literal(name), literal("BOOL"), {}, {}, v ? 1 : 0, false};
}

CallArg take_I32(const char* name, int32_t v)
{
    return CallArg {literal(name), literal("I32"), {}, {}, v, false};
}

CallArg take_USIZE(const char* name, uintptr_t v)
{
    return CallArg {literal(name), literal("USIZE"), {}, {}, qint64(v), false};
}

Call makeCall(const char* op, CallKind kind, ResultType result, int64_t port)
{
    Call call;
    call.op = literal(op);
    call.kind = kind;
    call.result = result;
    call.port = port;
    return call;
}

void journalSupport(const char* name, qint64 value)
{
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
    auto* list = new wire_uint_8_list;
    list->len = len;
    list->ptr = len > 0 ? new uint8_t[size_t(len)] : nullptr;
    return list;
}

TESSARO_EXPORT wire_StringList* new_StringList_0(int32_t len)
{
    journalSupport("new_StringList_0", len);
    auto* list = new wire_StringList;
    list->len = len;
    list->ptr = len > 0 ? new wire_uint_8_list*[size_t(len)]() : nullptr;
    return list;
}

TESSARO_EXPORT void free_WireSyncReturn(WireSyncReturn value)
{
    journalSupport("free_WireSyncReturn", 0);
    CoreValue::freeObject(value);
}

#ifndef TESSARO_WITHOUT_FRAME_FETCH
// A build without it stands for a core that lacks the frame fetch.
TESSARO_EXPORT const uint8_t* session_get_rgba(const char* sessionId)
{
    if (!sessionId)
        return nullptr;
    return Core::instance().currentFrame(QString::fromUtf8(sessionId).toLower());
}
#endif

#define TESSARO_EXPORT_ASYNC(exp, decoder, args)                                     \
    TESSARO_EXPORT void wire_##exp(int64_t port TESSARO_PARAMS(args))                \
    {                                                                                \
        Call call = makeCall(#exp, CallKind::Async, TESSARO_RESULT_##decoder, port); \
        TESSARO_TAKE(args)                                                           \
        Core::instance().handleAsync(std::move(call));                               \
    }
#define TESSARO_EXPORT_STREAM(exp, decoder, args)                                     \
    TESSARO_EXPORT void wire_##exp(int64_t port TESSARO_PARAMS(args))                 \
    {                                                                                 \
        Call call = makeCall(#exp, CallKind::Stream, TESSARO_RESULT_##decoder, port); \
        TESSARO_TAKE(args)                                                            \
        Core::instance().handleStream(std::move(call));                               \
    }
#define TESSARO_EXPORT_SYNC(exp, decoder, args)                                         \
    TESSARO_EXPORT WireSyncReturn wire_##exp(TESSARO_STRIP_COMMA(TESSARO_PARAMS(args))) \
    {                                                                                   \
        Call call = makeCall(#exp, CallKind::Sync, TESSARO_RESULT_##decoder, 0);        \
        TESSARO_TAKE(args)                                                              \
        return Core::instance().handleSync(std::move(call));                            \
    }

#define BRISKO_OP(kind, method, exp, decoder, args) TESSARO_EXPORT_##kind(exp, decoder, args)
#include "../../src/bridge/operations.def"
#undef BRISKO_OP
