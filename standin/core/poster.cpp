#include "poster.h"

Poster::Poster() : m_thread([this] { run(); }) {}

Poster::~Poster()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Poster::enqueue(int64_t port, CoreValue message)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(port, std::move(message));
    }
    m_wake.notify_one();
}

void Poster::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void Poster::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        auto item = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        if (PostObjectFn post = m_post.load()) {
            MessageObject *object = item.second.toObject();
            post(item.first, object);
            // The UI copied what it needs before post returned.
            CoreValue::freeObject(object);
        }
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}
