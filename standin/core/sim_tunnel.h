#pragma once

#include <QString>

#include <thread>

// One forward of a port-forward session: listens on 127.0.0.1 at the local
// port and, standing in for the peer, relays every accepted connection to
// the target, which must be on this computer's loopback. One thread polls
// the listener and every relayed pair; the destructor ends it and closes
// every socket.
class SimTunnel {
public:
    // Throws CoreFailure when the port is outside 1-65535, is in use, or
    // the target is no loopback host.
    SimTunnel(int localPort, const QString& remoteHost, int remotePort);
    ~SimTunnel();
    SimTunnel(const SimTunnel&) = delete;
    SimTunnel& operator=(const SimTunnel&) = delete;

    int localPort() const { return localPort_; }
    // Whether the relay may reach the host: "localhost", 127.0.0.0/8 and
    // ::1 only, written as such (no name is looked up).
    static bool isLoopbackHost(const QString& host);

private:
    void run();

    const int localPort_;
    const QString host_;
    const int remotePort_;
    int listen_ = -1;
    int wake_ = -1;
    std::thread thread_;
};
