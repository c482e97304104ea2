// A source of a library below the root that reaches the bridge's one
// object; each way is one case (REACH_...), and every one of them must fail
// to compile on a lower library's include path or to link as a shared
// library of the project. The root's own way (REACH_FROM_ROOT) compiles and
// links on the root's, so that the cases fail for what they reach, not for
// the command that builds them.
#include "platform_ffi.h"

#if defined(REACH_THROUGH_WRAPPER)
#include "bridge_wrapper.h"
#elif defined(REACH_FROM_ROOT)
#include "platform_ffi_access.h"
#endif

// Stands for a macro that a bridge header defines for its callers.
#define BRIDGE_OBJECT() platformFFI()
#define PASTE(a, b) a##b

#if defined(REACH_OWN_DECLARATION)
// What the root's header declares, written out by a lower file itself.
PlatformFFI& platformFFI();
#elif defined(REACH_WITH_KEY_OF_ITS_OWN)
// The root's key, defined anew.
struct BridgeRootKey { };
#elif defined(REACH_BY_EXPLICIT_INSTANTIATION)
// An explicit instantiation may name a private member: the friend it
// defines hands the member out.
template <PlatformFFI& (*Member)()>
struct Reach {
    friend PlatformFFI& reached() { return Member(); }
};
PlatformFFI& reached();
template struct Reach<&PlatformFFI::theOne>;
#endif

namespace {
// Any object's bytes: the key made by a cast takes no definition of it.
const int keyBytes = 0;
} // namespace

int reachBridge()
{
#if defined(REACH_BY_NAME) || defined(REACH_FROM_ROOT) || defined(REACH_OWN_DECLARATION)
    return platformFFI().osBuildNumber();
#elif defined(REACH_IN_PARENTHESES)
    return (platformFFI)().osBuildNumber();
#elif defined(REACH_BY_PASTING)
    return PASTE(platform, FFI)().osBuildNumber();
#elif defined(REACH_THROUGH_MACRO)
    return BRIDGE_OBJECT().osBuildNumber();
#elif defined(REACH_STATIC_MEMBER)
    return PlatformFFI::instance().osBuildNumber();
#elif defined(REACH_THROUGH_WRAPPER)
    return wrappedBridge().osBuildNumber();
#elif defined(REACH_WITH_KEY)
    return platformFFI({}).osBuildNumber();
#elif defined(REACH_WITH_KEY_OF_ITS_OWN)
    return platformFFI(BridgeRootKey {}).osBuildNumber();
#elif defined(REACH_WITH_CAST_KEY)
    return platformFFI(*reinterpret_cast<const BridgeRootKey*>(&keyBytes)).osBuildNumber();
#elif defined(REACH_WITH_PASTED_KEY)
    return PASTE(platform, FFI)(*reinterpret_cast<const PASTE(Bridge, RootKey)*>(&keyBytes)).osBuildNumber();
#elif defined(REACH_ACROSS_LINES)
    // clang-format off
    return platform\
FFI(*reinterpret_cast<const Bridge\
RootKey*>(&keyBytes)).osBuildNumber();
    // clang-format on
#elif defined(REACH_FROM_TEXT_FILE)
#include "reach_bridge.txt"
#elif defined(REACH_BY_EXPLICIT_INSTANTIATION)
    return reached().osBuildNumber();
#else
#error "no case given"
#endif
}

#if defined(REACH_AS_PROGRAM)
int main()
{
    return reachBridge();
}
#endif
