#include "frame_copy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace frame_copy {

void copy(unsigned char* dst, const uint8_t* src, size_t bytes)
{
#if defined(__SSE2__)
    if (bytes >= kStreamingBytes) {
        // The head up to the destination's next 64-byte line, then whole
        // lines with streaming stores, then the tail.
        const size_t head = std::min(bytes, size_t((64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63));
        std::memcpy(dst, src, head);
        dst += head;
        src += head;
        bytes -= head;
        const size_t lines = bytes / 64;
        for (size_t i = 0; i < lines; ++i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), d);
            src += 64;
            dst += 64;
        }
        // The streamed lines are seen by every later read, of this thread
        // or another, once the fence is passed.
        _mm_sfence();
        std::memcpy(dst, src, bytes - lines * 64);
        return;
    }
#endif
    std::memcpy(dst, src, bytes);
}

} // namespace frame_copy
