#pragma once

#include <cstddef>
#include <cstdint>

// Copies one frame's bytes into an image that is painted from next.
// Frames of at least kStreamingBytes are written past the caches: a 4K
// frame (33 MB) does not stay in them anyway, and writing it the usual way
// first reads every destination line in; frames below that are copied as
// usual, which leaves them in the cache for the paint that follows.
namespace frame_copy {

constexpr size_t kStreamingBytes = size_t(16) << 20;

void copy(unsigned char* dst, const uint8_t* src, size_t bytes);

} // namespace frame_copy
