// A source of a library below the root that reaches the bridge's one
// object; each way is one case (REACH_...), and every one of them must fail
// to compile on a lower library's include path. The root's own way
// (REACH_FROM_ROOT) compiles on the root's, so that the cases fail for what
// they reach, not for the command that compiles them.
#include "platform_ffi.h"

#if defined(REACH_THROUGH_WRAPPER)
#include "bridge_wrapper.h"
#elif defined(REACH_FROM_ROOT)
#include "platform_ffi_access.h"
#endif

// Stands for a macro that a bridge header defines for its callers.
#define BRIDGE_OBJECT() platformFFI()
#define PASTE(a, b) a##b

int reachBridge()
{
#if defined(REACH_BY_NAME) || defined(REACH_FROM_ROOT)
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
#else
#error "no case given"
#endif
}
