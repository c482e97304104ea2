#include "receive_ports.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace {

const QEvent::Type kPortMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PortMessageEvent : public QEvent {
public:
    PortMessageEvent(qint64 port, MessageValue message)
        : QEvent(kPortMessageEvent), port(port), message(std::move(message)) {}
    qint64 port;
    MessageValue message;
};

// Port numbers are never reused within a process, so a late answer meant
// for a port that was closed can never reach a newer one.
std::atomic<qint64> g_nextPort{1};

std::shared_mutex g_targetLock;
ReceivePorts *g_target = nullptr;

}  // namespace

ReceivePorts::ReceivePorts()
{
    m_ports.reserve(64);
    std::unique_lock lock(g_targetLock);
    g_target = this;
}

ReceivePorts::~ReceivePorts()
{
    {
        std::unique_lock lock(g_targetLock);
        if (g_target == this)
            g_target = nullptr;
    }
    QCoreApplication::removePostedEvents(this, kPortMessageEvent);
}

qint64 ReceivePorts::open(PortListener *listener, const char *label, bool singleUse)
{
    const qint64 port = g_nextPort.fetch_add(1, std::memory_order_relaxed);
    m_ports.push_back(Entry{port, listener, label, singleUse});
    return port;
}

void ReceivePorts::close(qint64 port)
{
    for (auto it = m_ports.begin(); it != m_ports.end(); ++it) {
        if (it->port == port) {
            *it = m_ports.back();
            m_ports.pop_back();
            return;
        }
    }
}

bool ReceivePorts::isOpen(qint64 port) const
{
    return label(port) != nullptr;
}

const char *ReceivePorts::label(qint64 port) const
{
    for (const Entry &e : m_ports) {
        if (e.port == port)
            return e.label ? e.label : "";
    }
    return nullptr;
}

bool ReceivePorts::post(int64_t port, MessageObject *message)
{
    std::shared_lock lock(g_targetLock);
    if (!g_target)
        return false;
    QCoreApplication::postEvent(g_target, new PortMessageEvent(port, MessageValue::fromObject(message)));
    return true;
}

void ReceivePorts::customEvent(QEvent *event)
{
    if (event->type() != kPortMessageEvent)
        return;
    auto *e = static_cast<PortMessageEvent *>(event);
    deliver(e->port, std::move(e->message));
}

void ReceivePorts::deliver(qint64 port, MessageValue &&message)
{
    for (auto it = m_ports.begin(); it != m_ports.end(); ++it) {
        if (it->port != port)
            continue;
        PortListener *listener = it->listener;
        if (it->singleUse) {
            *it = m_ports.back();
            m_ports.pop_back();
        }
        listener->onPortMessage(std::move(message));
        return;
    }
    // Closed or unknown port: the answer has no one to go to.
}
