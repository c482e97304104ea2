#pragma once

#include "message_value.h"

// The owner of a receive port: a pending call or a listened stream.
class PortListener {
public:
    virtual ~PortListener() = default;
    // Called on the UI loop, once per message, in posting order.
    virtual void onPortMessage(MessageValue&& message) = 0;
};
