/*
 * Registers and removes a peer's shared page states in the instance registry. It tracks which page
 * owns them through a token stored under a second tag. initSharedStates creates or resets each
 * state and replaces the owner entry with a fresh token. The ownership check compares tokens by
 * address, so only the latest initialiser can remove the states.
 */
#include "remote_page_states.h"

#include "ffi.h"
#include "peer_bool_option.h"
#include "peer_state.h"
#include "shared_registry.h"

namespace {

// The registry entry that names the current owner of a peer's states.
struct PeerStatesOwner {
    RemotePageStates::Token token;
};

QString ownerTag(const QString& peerId)
{
    return QStringLiteral("remote_page_owner_") + peerId;
}

} // namespace

RemotePageStates::Token RemotePageStates::initSharedStates(const QString& peerId)
{
    PrivacyModeState::init(peerId);
    BlockInputState::init(peerId);
    CurrentDisplayState::init(peerId);
    KeyboardEnabledState::init(peerId);
    ShowRemoteCursorState::init(peerId);
    RemoteCursorMovedState::init(peerId);
    FingerprintState::init(peerId);
    PeerBoolOption::init(peerId, [] { return false; });
    UnreadChatCountState::init(peerId);
    // Each call makes a new allocation, so two tokens differ even though both hold 0; owns
    // compares only their addresses.
    auto token = std::make_shared<const int>(0);
    // Putting the entry under the same tag again makes the newest page the owner.
    rx::SharedRegistry::instance().put(std::make_shared<PeerStatesOwner>(PeerStatesOwner {token}), ownerTag(peerId));
    return token;
}

bool RemotePageStates::owns(const QString& peerId, const Token& owner)
{
    const auto current = rx::SharedRegistry::instance().find<PeerStatesOwner>(ownerTag(peerId));
    // A null token, or a peer with no owner entry, does not own the states.
    return current && owner && current->token == owner;
}

bool RemotePageStates::removeSharedStates(const QString& peerId, const Token& owner)
{
    if (!owns(peerId, owner))
        return false;
    PrivacyModeState::remove(peerId);
    BlockInputState::remove(peerId);
    CurrentDisplayState::remove(peerId);
    ShowRemoteCursorState::remove(peerId);
    KeyboardEnabledState::remove(peerId);
    RemoteCursorMovedState::remove(peerId);
    FingerprintState::remove(peerId);
    PeerBoolOption::remove(peerId);
    UnreadChatCountState::remove(peerId);
    // The owner entry is removed last, after the states it guards.
    rx::SharedRegistry::instance().remove<PeerStatesOwner>(ownerTag(peerId));
    return true;
}

bool RemotePageStates::removeFfi(const QString& peerId, const std::shared_ptr<FFI>& ffi)
{
    auto& reg = rx::SharedRegistry::instance();
    // Compares the registered pointer with ffi, so an FFI registered by a newer page under the
    // same ID stays in place.
    if (!ffi || reg.find<FFI>(peerId) != ffi)
        return false;
    return reg.remove<FFI>(peerId);
}
