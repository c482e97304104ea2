#pragma once

#include <QString>

// One forward of a port-forward session: a local port of this computer
// mapped to a host and port reached through the peer.
struct PortForward {
    int localPort = 0;
    QString remoteHost;
    int remotePort = 0;

    bool operator==(const PortForward&) const = default;
};
