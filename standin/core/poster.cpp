#include "poster.h"

Poster::Poster() :
    thread_([this] { run(); }) { }

Poster::~Poster()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Poster::enqueue(int64_t port, CoreValue message)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Item {port, std::move(message), false, {}});
    }
    wake_.notify_one();
}

void Poster::enqueueSuccess(int64_t port, CoreValue value)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Item {port, std::move(value), true, {}});
    }
    wake_.notify_one();
}

void Poster::enqueueWork(int64_t port, std::function<CoreValue()> work)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Item {port, CoreValue(), true, std::move(work)});
    }
    wake_.notify_one();
}

void Poster::waitIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void Poster::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) {
            // Nobody reads the replies any more, but the writes still
            // land: a forward removed just before the end stays removed.
            for (Item& item : queue_) {
                if (item.work)
                    item.work();
            }
            queue_.clear();
            return;
        }
        // All that is queued goes in one turn: a burst of replies takes
        // the lock twice, not twice per reply.
        batch_.swap(queue_);
        busy_ = true;
        lock.unlock();
        for (Item& item : batch_) {
            if (item.work)
                item.message = item.work();
            if (PostObjectFn post = post_.load(); post && !stop_.load()) {
                // The UI copied what it needs before post returned, so
                // every message is written into the same room.
                post(item.port, item.message.toObjectIn(scratch_, item.asSuccess));
                scratch_.trim();
            }
        }
        // The list keeps its room for the next turn.
        batch_.clear();
        lock.lock();
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}
