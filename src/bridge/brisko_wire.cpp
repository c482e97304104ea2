/*
 * Forwards each call to a core library export. The export is found through the stored lookup
 * function on first use and cached in its own slot. The operation forwarders and require_ routines
 * are generated from the BRISKO_OP entries in operations.def, the same entries the header uses for
 * declarations and slots, so each entry gets one slot, one forwarder and one require routine.
 */
#include "brisko_wire.h"

#include "bridge_error.h"

BriskoWire::BriskoWire(SymbolLookup lookup) :
    lookup_(std::move(lookup)) { }

void* BriskoWire::lookupOrThrow(const char* exportName)
{
    // With an empty lookup function every export counts as missing and fails with the same error.
    void* address = lookup_ ? lookup_(exportName) : nullptr;
    if (!address) {
        throw BridgeError(QString::fromLatin1(BridgeError::kMissingExport),
                          QStringLiteral("Failed to lookup symbol '%1'").arg(QLatin1String(exportName)));
    }
    return address;
}

template <typename Sig>
Sig* BriskoWire::resolve(Slot<Sig>& slot, const char* exportName)
{
    // Only a slot whose call is still null is looked up. A failed lookup throws before the slot is
    // filled, so the next call tries again.
    if (!slot.call) {
        slot.address = lookupOrThrow(exportName);
        // The address is cast to the function type given by the slot's signature.
        slot.call = reinterpret_cast<Sig*>(slot.address);
    }
    return slot.call;
}

void BriskoWire::store_post_object(PostObjectFn post)
{
    resolve(store_post_object_, "store_post_object")(post);
}

wire_uint_8_list* BriskoWire::new_uint_8_list_0(int32_t len)
{
    return resolve(new_uint_8_list_0_, "new_uint_8_list_0")(len);
}

wire_StringList* BriskoWire::new_StringList_0(int32_t len)
{
    return resolve(new_StringList_0_, "new_StringList_0")(len);
}

void BriskoWire::free_WireSyncReturn(WireSyncReturn value)
{
    resolve(free_WireSyncReturn_, "free_WireSyncReturn")(value);
}

// Async exports take the reply port first and the operation's own arguments after it; stream
// exports are forwarded the same way.
#define BRISKO_WIRE_DEF_ASYNC(exp, args)                           \
    void BriskoWire::wire_##exp(int64_t port BRISKO_WPARAMS(args)) \
    {                                                              \
        resolve(exp##_, "wire_" #exp)(port BRISKO_WNAMES(args));   \
    }
#define BRISKO_WIRE_DEF_STREAM(exp, args) BRISKO_WIRE_DEF_ASYNC(exp, args)
// Sync exports take no port, so the leading comma that BRISKO_WPARAMS produces is stripped.
#define BRISKO_WIRE_DEF_SYNC(exp, args)                                                \
    WireSyncReturn BriskoWire::wire_##exp(BRISKO_STRIP_COMMA(BRISKO_WPARAMS(args)))    \
    {                                                                                  \
        return resolve(exp##_, "wire_" #exp)(BRISKO_STRIP_COMMA(BRISKO_WNAMES(args))); \
    }
#define BRISKO_OP(kind, method, exp, decoder, args) BRISKO_WIRE_DEF_##kind(exp, args)
#include "operations.def"
#undef BRISKO_OP

// Resolving without calling lets a caller find a missing export before anything is sent; the
// forwarder then reuses the slot filled here.
#define BRISKO_OP(kind, method, exp, decoder, args) \
    void BriskoWire::require_wire_##exp() { resolve(exp##_, "wire_" #exp); }
#include "operations.def"
#undef BRISKO_OP
