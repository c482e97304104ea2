#pragma once

#include <QString>

#include <mutex>
#include <thread>

// Carries global events between the window instances of one user. Every
// process that opens a global stream binds a datagram socket in the state
// folder's "bus" subfolder (owner-only, like the rest of the state), named
// after its process id and role; a broadcast goes to every other process's
// socket. What arrives is posted to this process's own global streams, so
// the UI sees it as any other core event.
class InstanceBus {
public:
    static InstanceBus& instance();

    // Binds this process's socket once, under the role of its first global
    // stream, and starts the receiving thread. Failures only disable the bus.
    void join(const QString& stateDir, const QString& role);

    // Sends the event text to the other instances, all of them or those of
    // `role`; with `onlyOne` to the first such instance only. Returns how
    // many sockets took it. Sockets of processes that have gone are removed.
    int broadcast(const QString& json, const QString& role = {}, bool onlyOne = false);

private:
    InstanceBus() = default;
    void receiveLoop(int fd);

    std::mutex mutex_;
    QString dir_;
    QString ownPath_;
    int fd_ = -1;
};
