// A source of a library below the root that reaches the bridge's one
// object; each way is one case (REACH_...), and every one of them must fail
// to compile on a lower library's include path, or, for a declaration of
// the accessor of its own, to link. The root's own way (REACH_FROM_ROOT)
// compiles and links on the root's, so that the cases fail for what they
// reach, not for the command that builds them.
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
#endif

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
#else
#error "no case given"
#endif
}

int main()
{
    return reachBridge();
}
