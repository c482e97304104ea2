/*
 * Formats the calling thread's stack as numbered lines with glibc's backtrace, the caller first as
 * #0; other platforms, or a failed symbol lookup, give an empty string.
 */
#include "stack_trace.h"

#if defined(__GLIBC__)
#include <cstdlib>
#include <execinfo.h>
#endif

QString currentStackTrace()
{
#if defined(__GLIBC__)
    void* frames[32];
    const int n = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return {};
    QString out;
    // Frame 0 is this function.
    for (int i = 1; i < n; ++i) {
        out += QStringLiteral("#%1 ").arg(i - 1) + QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    }
    std::free(symbols);
    return out;
#else
    return {};
#endif
}
