#pragma once

#include "operation_macros.h"
#include "wire_types.h"

#include <functional>

// The symbol table of the core library. It keeps only the library's symbol
// lookup; each export is looked up by name the first time a call needs it
// and kept from then on, so an export the library lacks fails only the
// calls that need it.
class BriskoWire {
public:
    using SymbolLookup = std::function<void*(const char* name)>;

    explicit BriskoWire(SymbolLookup lookup);

    BriskoWire(const BriskoWire&) = delete;
    BriskoWire& operator=(const BriskoWire&) = delete;

    // Support exports.
    void store_post_object(PostObjectFn post);
    wire_uint_8_list* new_uint_8_list_0(int32_t len);
    wire_StringList* new_StringList_0(int32_t len);
    void free_WireSyncReturn(WireSyncReturn value);

    // One forwarding routine per operation export.
#define BRISKO_WIRE_DECL_ASYNC(exp, args) void wire_##exp(int64_t port BRISKO_WPARAMS(args));
#define BRISKO_WIRE_DECL_STREAM(exp, args) void wire_##exp(int64_t port BRISKO_WPARAMS(args));
#define BRISKO_WIRE_DECL_SYNC(exp, args) WireSyncReturn wire_##exp(BRISKO_STRIP_COMMA(BRISKO_WPARAMS(args)));
#define BRISKO_OP(kind, method, exp, decoder, args) BRISKO_WIRE_DECL_##kind(exp, args)
#include "operations.def"
#undef BRISKO_OP
#undef BRISKO_WIRE_DECL_ASYNC

    // Looks up an operation's export without calling it; throws
    // BridgeError(MISSING_EXPORT) when the library lacks it.
#define BRISKO_OP(kind, method, exp, decoder, args) void require_wire_##exp();
#include "operations.def"
#undef BRISKO_OP

#undef BRISKO_WIRE_DECL_STREAM
#undef BRISKO_WIRE_DECL_SYNC

private:
    template <typename Sig>
    struct Slot {
        void* address = nullptr;
        Sig* call = nullptr;
    };

    // Fills an empty slot; throws BridgeError(MISSING_EXPORT) when the
    // library has no such export.
    template <typename Sig>
    Sig* resolve(Slot<Sig>& slot, const char* exportName);
    void* lookupOrThrow(const char* exportName);

    SymbolLookup lookup_;

    Slot<void(PostObjectFn)> store_post_object_;
    Slot<wire_uint_8_list*(int32_t)> new_uint_8_list_0_;
    Slot<wire_StringList*(int32_t)> new_StringList_0_;
    Slot<void(WireSyncReturn)> free_WireSyncReturn_;

#define BRISKO_OP(kind, method, exp, decoder, args) Slot<BRISKO_NSIG_##kind(args)> exp##_;
#include "operations.def"
#undef BRISKO_OP
};
