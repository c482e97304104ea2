#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

class Core;

// Carries global events between the window instances of one user. Every
// process that opens a global stream binds a datagram socket in the state
// folder's "bus" subfolder (owner-only, like the rest of the state), named
// after its process id and role; a broadcast goes to every other process's
// socket. What arrives is posted to this process's own global streams, so
// the UI sees it as any other core event.
//
// The core owns its bus, and the receiving thread uses the core on every
// datagram: it is stopped and joined before any of the core goes (stop(),
// which the destructor calls too), never left to run on while the process
// tears its objects down.
class InstanceBus {
public:
    explicit InstanceBus(Core& core);
    ~InstanceBus();
    InstanceBus(const InstanceBus&) = delete;
    InstanceBus& operator=(const InstanceBus&) = delete;

    // Binds this process's socket once, under the role of its first global
    // stream, and starts the receiving thread. Failures only disable the bus.
    void join(const QString& stateDir, const QString& role);

    // Sends the event text to the other instances, all of them or those of
    // `role`; with `onlyOne` to the first such instance only. Returns how
    // many sockets took it. Sockets of processes that have gone are removed.
    int broadcast(const QString& json, const QString& role = {}, bool onlyOne = false);

    // Ends the receiving thread and waits for it, closes the socket and
    // takes its name away. Later joins and broadcasts do nothing.
    void stop();

private:
    void receiveLoop(int fd, int wakeFd);

    Core& core_;
    std::mutex mutex_;
    QString dir_;
    QString ownPath_;
    int fd_ = -1;
    // Written once by stop(): wakes the receiving thread from its wait.
    int wakeFd_ = -1;
    bool stopped_ = false;
    std::thread thread_;
};
