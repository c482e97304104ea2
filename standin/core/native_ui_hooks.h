#pragma once
// Test hooks for the core's "native_ui" requests: a native function the UI
// calls back, and a way to send a request naming it. Texts are UTF-8;
// returned texts are released with tessaro_test_free.

#include <cstdint>

extern "C" {

// The callback the requests name: records code, the bytes (length bytes,
// copied during the call) and the user data; answers true.
bool tessaro_test_native_ui_callback(int32_t code, const uint8_t* data, uint64_t length, void* userData);
// Posts {"name": "native_ui", "action": action, cb or on_tap_cb: the
// callback's address, "user_data": userData, "title": title (when not
// null)} to the global streams of appType (all when null); returns how
// many got it.
int tessaro_test_send_native_ui(const char* appType, const char* action, uint64_t userData, const char* title);
// The calls of the callback so far as a JSON array of
// {"code", "text", "length", "user_data"}, oldest first.
char* tessaro_test_native_ui_calls(void);
void tessaro_test_native_ui_reset(void);

} // extern "C"
