#pragma once

#include "platform_ffi.h"

// The root's key to the bridge's one object, complete only here. Only the
// composition root, its bindings and programs (the tests among them) have
// this folder on their include path and link its library, which defines the
// accessor: everything below the root is handed a port instead, and can
// neither make a key nor link a call of the accessor.
struct BridgeRootKey { };

// The process-wide PlatformFFI. Of internal linkage: a file below the root
// that declares this accessor itself finds nothing to link to.
static inline PlatformFFI& platformFFI()
{
    return platformFFI(BridgeRootKey {});
}
