#pragma once

#include "observable.h"

// The login dialog's selected tab: 0 the QR code, 1 the phone number.
class TabIndexItem {
public:
    rx::RxInt index {0};
    void changeTo(int i);
};
