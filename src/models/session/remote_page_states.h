#pragma once

#include <QString>

#include <memory>

class FFI;

// The per-peer states a remote page registers for its life, with an owner
// token: a page of the same peer opened while an older one is still
// disposing takes the states over, and the older page's late removal then
// leaves them alone.
class RemotePageStates {
public:
    using Token = std::shared_ptr<const int>;

    // Registers (or resets) privacy mode, block input, current display,
    // keyboard enabled, show remote cursor, remote cursor moved,
    // fingerprint, the zoom-cursor option (false) and the unread chat
    // count, and makes the caller their owner.
    static Token initSharedStates(const QString& peerId);
    // Removes them when `owner` still owns them; false otherwise.
    static bool removeSharedStates(const QString& peerId, const Token& owner);
    static bool owns(const QString& peerId, const Token& owner);

    // The session registered under the peer ID, removed only when it is
    // still `ffi` (a newer page may have registered its own).
    static bool removeFfi(const QString& peerId, const std::shared_ptr<FFI>& ffi);
};
