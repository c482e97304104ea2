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
//
// Messages reach the UI loop in batches: one posted event hands on, in
// posting order, the messages that came while it waited, so that a burst
// costs one event and one wake-up of the loop. A batch is closed when its
// event runs and whenever the UI calls into the core (closeBatch()): what
// the core posts because of a call then comes after every event the UI
// posted before making it, as it would with one event per message. Only
// messages that the UI's own steps did not cause may go before an event the
// UI posted while their batch waited.
class ReceivePorts : public QObject {
public:
    // Must be created on the UI thread; it becomes the target of post().
    ReceivePorts();
    ~ReceivePorts() override;

    // A single-use port closes itself before its first message is handed on.
    qint64 open(PortListener* listener, const char* label, bool singleUse);
    void close(qint64 port);
    // Hands an open port to another listener (its owner moved).
    void setListener(qint64 port, PortListener* listener);
    bool isOpen(qint64 port) const;
    int openCount() const { return int(ports_.size()); }
    // The label a port was opened with, for diagnostics; null when closed.
    const char* label(qint64 port) const;

    // Called before every call into the core, from the calling thread:
    // messages posted after it go in a batch of their own, whose event is
    // posted after everything posted before the call.
    void closeBatch();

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
    // A message taken from the core, waiting for its batch's event.
    struct Pending {
        qint64 port;
        MessageValue message;
        quint64 batch;
    };
    void deliverBatch(quint64 batch);
    void deliver(qint64 port, MessageValue&& message);
    // For the post function: whether `port` takes a message now.
    bool accepts(qint64 port, bool take);

    // The list is changed on the UI thread and read by the post function on
    // the core's threads.
    mutable std::mutex lock_;

    // Few ports are open at a time, so a flat list beats a hash here and
    // opening a port allocates nothing once the list has grown.
    std::vector<Entry> ports_;

    // The messages taken and not yet handed to the UI loop, oldest first,
    // shared with the post function. Never held together with lock_ the
    // other way round: the post function takes lock_ while it holds this.
    std::mutex queueLock_;
    std::vector<Pending> queue_;
    // The newest batch, and whether it still takes messages: its event has
    // not run yet and the UI has not called into the core since.
    quint64 lastBatch_ = 0;
    bool batchOpen_ = false;

    // On the UI thread only: the messages being handed on, and the next one.
    // A listener's nested loop goes on with them before a later batch.
    std::vector<Pending> ready_;
    size_t next_ = 0;
};
