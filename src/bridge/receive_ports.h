#pragma once

#include "port_listener.h"
#include "wire_types.h"

#include <QObject>
#include <vector>

// The receive ports of one UI instance: endpoints on the UI loop, each with
// a 64-bit port number that the core may post to from any thread. Ports are
// opened and closed on the UI thread only; post() is the function handed to
// the core, which copies the message and queues it to the UI loop, where it
// reaches the port's listener. A message for a closed or unknown port is
// dropped.
class ReceivePorts : public QObject {
public:
    // Must be created on the UI thread; it becomes the target of post().
    ReceivePorts();
    ~ReceivePorts() override;

    // A single-use port closes itself before its first message is handed on.
    qint64 open(PortListener *listener, const char *label, bool singleUse);
    void close(qint64 port);
    bool isOpen(qint64 port) const;
    int openCount() const { return int(m_ports.size()); }
    // The label a port was opened with, for diagnostics; null when closed.
    const char *label(qint64 port) const;

    // The core's post function: callable from any thread, copies the message
    // before it returns. False when no instance is there to receive it.
    static bool post(int64_t port, MessageObject *message);

protected:
    void customEvent(QEvent *event) override;

private:
    struct Entry {
        qint64 port;
        PortListener *listener;
        const char *label;
        bool singleUse;
    };
    void deliver(qint64 port, MessageValue &&message);

    // Few ports are open at a time, so a flat list beats a hash here and
    // opening a port allocates nothing once the list has grown.
    std::vector<Entry> m_ports;
};
