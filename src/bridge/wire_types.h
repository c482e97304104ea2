#pragma once
// Native layout of everything that crosses the boundary to the core library.
// The core allocates the argument lists and every message object; the UI
// writes argument bytes through ptr and reads message objects, nothing else.

#include <cstdint>

extern "C" {

struct wire_uint_8_list {
    uint8_t* ptr;
    int32_t len;
};

struct wire_StringList {
    wire_uint_8_list** ptr;
    int32_t len;
};

// Type tags of a message object.
enum MessageTag : int32_t {
    kMessageNull = 0,
    kMessageBool = 1,
    kMessageInt32 = 2,
    kMessageInt64 = 3,
    kMessageDouble = 4,
    kMessageString = 5,
    kMessageArray = 6,
    kMessageTypedData = 7,
    kMessageExternalTypedData = 8,
};

struct MessageObject;

struct MessageArray {
    intptr_t length;
    MessageObject** values;
};

struct MessageTypedData {
    int32_t type;
    intptr_t length;
    const uint8_t* values;
};

struct MessageExternalTypedData {
    int32_t type;
    intptr_t length;
    uint8_t* data;
    void* peer;
    void (*callback)(void* runtimeData, void* peer);
};

struct MessageObject {
    int32_t type;
    union {
        bool as_bool;
        int32_t as_int32;
        int64_t as_int64;
        double as_double;
        char* as_string;
        MessageArray as_array;
        MessageTypedData as_typed_data;
        MessageExternalTypedData as_external_typed_data;
    } value;
};

typedef MessageObject* WireSyncReturn;

// The function the core calls, from any of its threads, to send a message
// to a receive port. It copies what it needs before it returns.
typedef bool (*PostObjectFn)(int64_t port, MessageObject* message);

} // extern "C"
