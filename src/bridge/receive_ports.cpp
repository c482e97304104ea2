#include "receive_ports.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

const QEvent::Type kPortMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PortMessageEvent : public QEvent {
public:
    PortMessageEvent(qint64 port, MessageValue message) :
        QEvent(kPortMessageEvent), port(port), message(std::move(message)) { }
    qint64 port;
    MessageValue message;
};

// Port numbers are never reused within a process, so a late answer meant
// for a port that was closed can never reach a newer one.
std::atomic<qint64> g_nextPort {1};

std::shared_mutex g_targetLock;
ReceivePorts* g_target = nullptr;

} // namespace

ReceivePorts::ReceivePorts()
{
    ports_.reserve(64);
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

qint64 ReceivePorts::open(PortListener* listener, const char* label, bool singleUse)
{
    const qint64 port = g_nextPort.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(lock_);
    ports_.push_back(Entry {port, listener, label, singleUse, false});
    return port;
}

void ReceivePorts::close(qint64 port)
{
    std::lock_guard lock(lock_);
    for (auto it = ports_.begin(); it != ports_.end(); ++it) {
        if (it->port == port) {
            *it = ports_.back();
            ports_.pop_back();
            return;
        }
    }
}

bool ReceivePorts::isOpen(qint64 port) const
{
    return label(port) != nullptr;
}

const char* ReceivePorts::label(qint64 port) const
{
    std::lock_guard lock(lock_);
    for (const Entry& e : ports_) {
        if (e.port == port)
            return e.label ? e.label : "";
    }
    return nullptr;
}

bool ReceivePorts::accepts(qint64 port, bool take)
{
    std::lock_guard lock(lock_);
    for (Entry& e : ports_) {
        if (e.port != port)
            continue;
        if (e.singleUse && e.taken)
            return false;
        if (take)
            e.taken = e.singleUse;
        return true;
    }
    return false;
}

bool ReceivePorts::post(int64_t port, MessageObject* message) noexcept
{
    // Runs on the core's threads, behind a C boundary: nothing may escape.
    try {
        std::shared_lock lock(g_targetLock);
        if (!g_target || !g_target->accepts(port, false))
            return false;
        std::vector<MessageValue::Release> lent;
        MessageValue value = MessageValue::fromObject(message, MessageValue::Limits(), lent);
        const bool readable = !value.isInvalid();
        auto event = std::make_unique<PortMessageEvent>(port, std::move(value));
        if (!g_target->accepts(port, true))
            return false;
        QCoreApplication::postEvent(g_target, event.release());
        if (!readable)
            return false;
        MessageValue::release(lent);
        return true;
    } catch (...) {
        // Out of memory while queueing: the message is not taken.
        return false;
    }
}

void ReceivePorts::customEvent(QEvent* event)
{
    if (event->type() != kPortMessageEvent)
        return;
    auto* e = static_cast<PortMessageEvent*>(event);
    deliver(e->port, std::move(e->message));
}

void ReceivePorts::deliver(qint64 port, MessageValue&& message)
{
    PortListener* listener = nullptr;
    {
        std::lock_guard lock(lock_);
        for (auto it = ports_.begin(); it != ports_.end(); ++it) {
            if (it->port != port)
                continue;
            listener = it->listener;
            if (it->singleUse) {
                *it = ports_.back();
                ports_.pop_back();
            }
            break;
        }
    }
    // Closed or unknown port: the answer has no one to go to.
    if (!listener)
        return;
    // Listener code must not unwind into the event loop.
    try {
        listener->onPortMessage(std::move(message));
    } catch (const std::exception& e) {
        qDebug().noquote() << "port listener raised:" << e.what();
    } catch (...) {
        qDebug().noquote() << "port listener raised an unknown error";
    }
}
