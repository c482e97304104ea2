#pragma once

// The constant descriptor every operation carries: its debug name (the
// export name without "wire_") and its argument names in wire order.
struct OpDescriptor {
    const char* debugName;
    const char* const* argNames;
    int argCount;
};
