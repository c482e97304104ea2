#pragma once
// Marks the library's C exports; everything else stays hidden.
#ifdef _WIN32
#define TESSARO_EXPORT extern "C" __declspec(dllexport)
#else
#define TESSARO_EXPORT extern "C" __attribute__((visibility("default")))
#endif
