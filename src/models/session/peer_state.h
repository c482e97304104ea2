#pragma once

#include "observable.h"
#include "shared_registry.h"

#include <QString>

#include <memory>

// A small observable shared by the views and models of one peer, kept in
// the instance's registry under a prefix and the peer ID from the moment
// the peer's page opens until it closes. Each kind is one alias below.
template <class Kind, class T>
class PeerState {
public:
    using Value = rx::Observable<T>;

    static QString tag(const QString& peerId) { return QLatin1String(Kind::prefix) + peerId; }
    // Registers the kind's initial value, or resets one already there
    // (kinds that keep their value across pages say so).
    static std::shared_ptr<Value> init(const QString& peerId)
    {
        auto& reg = rx::SharedRegistry::instance();
        if (auto existing = reg.find<Value>(tag(peerId))) {
            if constexpr (!requires { Kind::keepsValue; })
                existing->set(Kind::initial());
            return existing;
        }
        return reg.put<Value>(std::make_shared<Value>(Kind::initial()), tag(peerId));
    }
    // Null when the peer's page is gone.
    static std::shared_ptr<Value> find(const QString& peerId) { return rx::SharedRegistry::instance().find<Value>(tag(peerId)); }
    static void remove(const QString& peerId) { rx::SharedRegistry::instance().remove<Value>(tag(peerId)); }
};

struct KeyboardEnabledKind {
    static constexpr const char* prefix = "keyboard_enabled_";
    static bool initial() { return true; }
};
struct ShowRemoteCursorKind {
    static constexpr const char* prefix = "show_remote_cursor_";
    static bool initial() { return false; }
};
struct RemoteCursorMovedKind {
    static constexpr const char* prefix = "remote_cursor_moved_";
    static bool initial() { return false; }
};
struct FingerprintKind {
    static constexpr const char* prefix = "fingerprint_";
    static QString initial() { return {}; }
};

struct PrivacyModeKind {
    static constexpr const char* prefix = "privacy_mode_";
    static constexpr bool keepsValue = true;
    static bool initial() { return false; }
};
struct BlockInputKind {
    static constexpr const char* prefix = "block_input_";
    static bool initial() { return false; }
};
struct CurrentDisplayKind {
    static constexpr const char* prefix = "current_display_";
    static int initial() { return 0; }
};
struct UnreadChatCountKind {
    static constexpr const char* prefix = "unread_chat_count_";
    static int initial() { return 0; }
};

using PrivacyModeState = PeerState<PrivacyModeKind, bool>;
using BlockInputState = PeerState<BlockInputKind, bool>;
using CurrentDisplayState = PeerState<CurrentDisplayKind, int>;
using UnreadChatCountState = PeerState<UnreadChatCountKind, int>;
using KeyboardEnabledState = PeerState<KeyboardEnabledKind, bool>;
using ShowRemoteCursorState = PeerState<ShowRemoteCursorKind, bool>;
using RemoteCursorMovedState = PeerState<RemoteCursorMovedKind, bool>;
using FingerprintState = PeerState<FingerprintKind, QString>;
