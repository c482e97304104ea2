#include "receive_ports.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

const QEvent::Type kPortMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Hands on the messages of its batch and of every earlier one (a batch's
// event may be posted after a later batch's, when the core posts from two
// threads at once).
// The batch of an event that only goes on with the messages taken before.
constexpr quint64 kGoOn = 0;

class PortBatchEvent : public QEvent {
public:
    explicit PortBatchEvent(quint64 batch) :
        QEvent(kPortMessageEvent), batch(batch) { }
    quint64 batch;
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
    queue_.reserve(64);
    ready_.reserve(64);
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

void ReceivePorts::setListener(qint64 port, PortListener* listener)
{
    std::lock_guard lock(lock_);
    for (Entry& e : ports_) {
        if (e.port == port) {
            e.listener = listener;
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

void ReceivePorts::closeBatch()
{
    std::lock_guard lock(queueLock_);
    batchOpen_ = false;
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
        ReceivePorts& target = *g_target;
        std::unique_ptr<PortBatchEvent> event;
        {
            std::lock_guard queued(target.queueLock_);
            const quint64 batch = target.batchOpen_ ? target.lastBatch_ : target.lastBatch_ + 1;
            target.queue_.push_back(Pending {port, std::move(value), batch});
            try {
                if (!target.batchOpen_)
                    event = std::make_unique<PortBatchEvent>(batch);
            } catch (...) {
                target.queue_.pop_back();
                throw;
            }
            // Taken only once it is queued: a message that cannot be queued
            // leaves a single-use port open for another try.
            if (!target.accepts(port, true)) {
                target.queue_.pop_back();
                return false;
            }
            target.lastBatch_ = batch;
            target.batchOpen_ = true;
        }
        if (event)
            QCoreApplication::postEvent(&target, event.release());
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
    deliverBatch(static_cast<PortBatchEvent*>(event)->batch);
}

void ReceivePorts::deliverBatch(quint64 batch)
{
    if (batch != kGoOn) {
        std::lock_guard queued(queueLock_);
        // Later messages go in the next batch, whose event comes after all
        // that the UI posted until now.
        if (lastBatch_ <= batch)
            batchOpen_ = false;
        size_t n = 0;
        while (n < queue_.size() && queue_[n].batch <= batch)
            ++n;
        if (next_ == ready_.size()) {
            ready_.clear();
            next_ = 0;
        }
        if (n == queue_.size() && ready_.empty()) {
            // The usual case: the lists trade places and keep their room.
            queue_.swap(ready_);
        } else {
            std::move(queue_.begin(), queue_.begin() + std::ptrdiff_t(n), std::back_inserter(ready_));
            queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(n));
        }
    }
    // A listener may run a nested loop. Any event of the ports hands on the
    // rest of the batch first, in order; this one makes sure there is one
    // when the core posts nothing more (an event too many, which finds
    // nothing to do, when no loop nests).
    if (ready_.size() - next_ > 1)
        QCoreApplication::postEvent(this, new PortBatchEvent(kGoOn));
    // A listener may also end the instance, which takes the ports with it.
    const QPointer<ReceivePorts> alive(this);
    while (next_ < ready_.size()) {
        Pending item = std::move(ready_[next_++]);
        deliver(item.port, std::move(item.message));
        if (!alive)
            return;
    }
    ready_.clear();
    next_ = 0;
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
