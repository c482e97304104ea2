#pragma once
// What the UI hands the core as a session's texture pointer when frames are
// drawn by the core: a sink the core fills from its own threads. Both sides
// keep this layout, so it is declared once, beside the wire types.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct TextureSink {
    // The owner of the sink; passed back to `write`.
    void* self;
    // Copies one BGRA frame of width x height (rows of `stride` bytes) into
    // the sink; called from any thread of the core, never after the
    // session's texture was registered as 0.
    void (*write)(void* self, const uint8_t* bgra, int32_t width, int32_t height, int32_t stride);
};

#ifdef __cplusplus
}
#endif
