#pragma once

#include "platform_ffi.h"

// The process-wide PlatformFFI. Only the composition root, its bindings and
// programs (the tests among them) have this folder on their include path:
// everything below the root is handed a port instead, and a call of the
// accessor there does not compile.
PlatformFFI& platformFFI();
