#pragma once

// Stands for a bridge header that wraps the accessor for its callers.
#include "platform_ffi.h"

inline PlatformFFI& wrappedBridge()
{
    return platformFFI();
}
