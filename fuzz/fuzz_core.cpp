// The core the fuzz target runs against: just enough exports for the
// loader's start-up and for one operation of each call kind and decoder,
// answering nothing on its own. The fuzz target posts the answers itself,
// with the post function this core was given, and picks what the sync
// operations return.
#include "wire_types.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// extern "C" turns off C++ name mangling and default visibility keeps the symbol exported even
// under hidden-by-default builds, so the loader and the fuzz target can both find these functions
// by their plain names.
#define FUZZ_CORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set by store_post_object; until then answerUnit posts nothing, and a start-up call's port gets
// no answer.
PostObjectFn g_post = nullptr;
// Port of the latest call that this core leaves unanswered; the fuzz target reads it through
// fuzz_core_last_port and posts the answer there itself.
int64_t g_lastPort = 0;
// Stream ports keyed by the app type text; starting a second stream with the same app type
// replaces the earlier port.
std::map<std::string, int64_t> g_streams;
// Returned unchanged by every sync export, null until the fuzz target sets a value.
WireSyncReturn g_syncReturn = nullptr;
// Counts calls to free_WireSyncReturn; the fuzz target compares it before and after each sync call
// to check that exactly one release happened.
int g_syncFrees = 0;

// Copies the list's bytes into a string, then frees both the buffer and the header, so each list
// handed in is consumed exactly once; a null list gives an empty string, and a list of length 3
// holding "key" gives "key".
std::string take(wire_uint_8_list* list)
{
    std::string text;
    if (list) {
        // A zero length copies nothing, but the buffer from new_uint_8_list_0 is still freed
        // below.
        if (list->len > 0)
            text.assign(reinterpret_cast<const char*>(list->ptr), size_t(list->len));
        std::free(list->ptr);
        std::free(list);
    }
    return text;
}

void takeList(wire_StringList* list)
{
    if (!list)
        return;
    // Frees only the first len slots; the extra zeroed slot from new_StringList_0 is never filled.
    for (int32_t i = 0; i < list->len; ++i)
        take(list->ptr[i]);
    std::free(list->ptr);
    std::free(list);
}

// The start-up calls succeed at once.
void answerUnit(int64_t port)
{
    // The reply is the array [int32 0, null], built from stack values that stay valid only for the
    // duration of the g_post call.
    MessageObject action {};
    action.type = kMessageInt32;
    action.value.as_int32 = 0;
    MessageObject value {};
    value.type = kMessageNull;
    MessageObject* items[] = {&action, &value};
    MessageObject reply {};
    reply.type = kMessageArray;
    reply.value.as_array.length = 2;
    reply.value.as_array.values = items;
    if (g_post)
        g_post(port, &reply);
}

} // namespace

FUZZ_CORE_EXPORT void store_post_object(PostObjectFn post)
{
    g_post = post;
}

// A negative length gives null. Otherwise the header is zeroed and the buffer gets len + 1
// uninitialised bytes, so even a length of 0 has a non-null buffer for take to free; the caller
// fills in the bytes.
FUZZ_CORE_EXPORT wire_uint_8_list* new_uint_8_list_0(int32_t len)
{
    if (len < 0)
        return nullptr;
    auto* list = static_cast<wire_uint_8_list*>(std::calloc(1, sizeof(wire_uint_8_list)));
    list->ptr = static_cast<uint8_t*>(std::malloc(size_t(len) + 1));
    list->len = len;
    return list;
}

FUZZ_CORE_EXPORT wire_StringList* new_StringList_0(int32_t len)
{
    if (len < 0)
        return nullptr;
    auto* list = static_cast<wire_StringList*>(std::calloc(1, sizeof(wire_StringList)));
    // The len + 1 pointer slots are zeroed, so any element the caller never sets stays null, and
    // take skips null elements.
    list->ptr = static_cast<wire_uint_8_list**>(std::calloc(size_t(len) + 1, sizeof(wire_uint_8_list*)));
    list->len = len;
    return list;
}

// Sync returns belong to the fuzz target, which only counts the releases.
FUZZ_CORE_EXPORT void free_WireSyncReturn(WireSyncReturn)
{
    ++g_syncFrees;
}

// No session has pixels here: the answer is null for every id.
FUZZ_CORE_EXPORT uint8_t* session_get_rgba(const char*)
{
    return nullptr;
}

// Records the port under its app type and as the latest port without answering, so the fuzz target
// drives the stream's messages.
FUZZ_CORE_EXPORT void wire_start_global_event_stream(int64_t port, wire_uint_8_list* appType)
{
    g_streams[take(appType)] = port;
    g_lastPort = port;
}

FUZZ_CORE_EXPORT void wire_session_start(int64_t port, wire_uint_8_list* sessionId, wire_uint_8_list* id)
{
    take(sessionId);
    take(id);
    g_lastPort = port;
}

// These four start-up exports free their argument and answer before returning, which lets the
// loader's initialisation finish without the fuzz target's help.
FUZZ_CORE_EXPORT void wire_main_device_id(int64_t port, wire_uint_8_list* id)
{
    take(id);
    answerUnit(port);
}

FUZZ_CORE_EXPORT void wire_main_device_name(int64_t port, wire_uint_8_list* name)
{
    take(name);
    answerUnit(port);
}

FUZZ_CORE_EXPORT void wire_main_set_home_dir(int64_t port, wire_uint_8_list* home)
{
    take(home);
    answerUnit(port);
}

FUZZ_CORE_EXPORT void wire_main_init(int64_t port, wire_uint_8_list* appDir)
{
    take(appDir);
    answerUnit(port);
}

// Left unanswered like the other async calls below; the fuzz target posts to the recorded port.
FUZZ_CORE_EXPORT void wire_main_get_option(int64_t port, wire_uint_8_list* key)
{
    take(key);
    g_lastPort = port;
}

FUZZ_CORE_EXPORT void wire_main_store_fav(int64_t port, wire_StringList* favs)
{
    takeList(favs);
    g_lastPort = port;
}

FUZZ_CORE_EXPORT void wire_main_get_fav(int64_t port)
{
    g_lastPort = port;
}

FUZZ_CORE_EXPORT void wire_cm_get_clients_length(int64_t port)
{
    g_lastPort = port;
}

FUZZ_CORE_EXPORT WireSyncReturn wire_main_get_local_option(wire_uint_8_list* key)
{
    take(key);
    return g_syncReturn;
}

FUZZ_CORE_EXPORT WireSyncReturn wire_version_to_number(wire_uint_8_list* v)
{
    take(v);
    return g_syncReturn;
}

FUZZ_CORE_EXPORT WireSyncReturn wire_get_double_click_time()
{
    return g_syncReturn;
}

FUZZ_CORE_EXPORT WireSyncReturn wire_session_get_rgba_size(wire_uint_8_list* sessionId)
{
    take(sessionId);
    return g_syncReturn;
}

// Hooks of the fuzz target.
FUZZ_CORE_EXPORT int64_t fuzz_core_last_port()
{
    return g_lastPort;
}

FUZZ_CORE_EXPORT int64_t fuzz_core_stream_port(const char* appType)
{
    const auto it = g_streams.find(appType);
    // An app type with no started stream gives port 0.
    return it == g_streams.end() ? 0 : it->second;
}

FUZZ_CORE_EXPORT void fuzz_core_set_sync_return(WireSyncReturn value)
{
    g_syncReturn = value;
}

FUZZ_CORE_EXPORT int fuzz_core_sync_frees()
{
    return g_syncFrees;
}
