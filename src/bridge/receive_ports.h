#pragma once

#include "port_listener.h"
#include "wire_types.h"

#include <QObject>
#include <mutex>
#include <vector>

// The receive ports of one UI instance: endpoints on the UI loop, each with
// a 64-bit port number that the core may post to from any thread. Ports are
// opened and closed on the UI thread only; post() is the function handed to
// the core, which copies the message and queues it to the UI loop, where it
// reaches the port's listener. A message for a closed or unknown port, or a
// second one for a single-use port, is refused and dropped.
class ReceivePorts : public QObject {
public:
    // Must be created on the UI thread; it becomes the target of post().
    ReceivePorts();
    ~ReceivePorts() override;

    // A single-use port closes itself before its first message is handed on.
    qint64 open(PortListener* listener, const char* label, bool singleUse);
    void close(qint64 port);
    bool isOpen(qint64 port) const;
    int openCount() const { return int(ports_.size()); }
    // The label a port was opened with, for diagnostics; null when closed.
    const char* label(qint64 port) const;

    // The core's post function: callable from any thread, copies the message
    // before it returns and never throws. False when the message is not
    // taken: no instance is there to receive it, the port is closed or
    // unknown (so the core can tell that a stream has gone), or the message
    // is refused (see MessageValue::Limits); a refused message still reaches
    // its port as an unreadable one, so that the waiting call fails. Lent
    // buffers go back to the core only when the message is taken.
    static bool post(int64_t port, MessageObject* message) noexcept;

protected:
    void customEvent(QEvent* event) override;

private:
    struct Entry {
        qint64 port;
        PortListener* listener;
        const char* label;
        bool singleUse;
        // A single-use port takes one message; the post function marks it.
        bool taken;
    };
    void deliver(qint64 port, MessageValue&& message);
    // For the post function: whether `port` takes a message now.
    bool accepts(qint64 port, bool take);

    // The list is changed on the UI thread and read by the post function on
    // the core's threads.
    mutable std::mutex lock_;

    // Few ports are open at a time, so a flat list beats a hash here and
    // opening a port allocates nothing once the list has grown.
    std::vector<Entry> ports_;
};
