#pragma once

#include <QString>

#include <optional>

// One server of the configuration answer: the rendezvous server's address
// ("IP") and the key that goes with it ("Key"), either may be missing.
struct IPItem {
    std::optional<QString> key;
    std::optional<QString> ip;
};
