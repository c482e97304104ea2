#pragma once
// The core's side of the boundary: the argument lists it allocates for the
// UI and the message objects it posts or returns.

#include <cstdint>

extern "C" {

struct wire_uint_8_list {
    uint8_t *ptr;
    int32_t len;
};

struct wire_StringList {
    wire_uint_8_list **ptr;
    int32_t len;
};

struct MessageObject;

struct MessageObject {
    int32_t type;
    union {
        bool as_bool;
        int32_t as_int32;
        int64_t as_int64;
        double as_double;
        char *as_string;
        struct {
            intptr_t length;
            MessageObject **values;
        } as_array;
        struct {
            int32_t type;
            intptr_t length;
            const uint8_t *values;
        } as_typed_data;
        struct {
            int32_t type;
            intptr_t length;
            uint8_t *data;
            void *peer;
            void (*callback)(void *isolateData, void *peer);
        } as_external_typed_data;
    } value;
};

typedef MessageObject *WireSyncReturn;
typedef bool (*PostObjectFn)(int64_t port, MessageObject *message);

}  // extern "C"
