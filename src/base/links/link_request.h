#pragma once

#include <QString>

#include <optional>

// The kind of session a link asks for.
enum class UriLinkType { remoteDesktop,
                         fileTransfer,
                         portForward,
                         rdp };

// A session request read from a link or its argument form.
struct SessionLinkRequest {
    UriLinkType kind = UriLinkType::remoteDesktop;
    QString peerId;
    std::optional<QString> password;
    std::optional<QString> switchUuid;
    std::optional<bool> forceRelay; // true with "--relay", else no value
};
