#include "platform_ffi_access.h"

// Here, in a library only the root (and programs) link, and nowhere in the
// bridge: a library below the root that calls the accessor, by whatever
// spelling gets past the compiler, finds no definition at its own link.
PlatformFFI& platformFFI(const BridgeRootKey&)
{
    // Made on first use; it lives until the process ends.
    static PlatformFFI ffi;
    return ffi;
}
