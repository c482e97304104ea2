#pragma once

#include "core_value.h"
#include "wire_abi.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The core's reply thread: messages are posted to the UI from here, one
// after the other in the order they were queued, as a real core posts from
// its own threads.
class Poster {
public:
    Poster();
    ~Poster();

    void setPostFunction(PostObjectFn post) { m_post.store(post); }
    PostObjectFn postFunction() const { return m_post.load(); }

    void enqueue(int64_t port, CoreValue message);
    // Blocks until everything queued so far has been handed to the post
    // function.
    void waitIdle();

private:
    void run();

    std::atomic<PostObjectFn> m_post{nullptr};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<int64_t, CoreValue>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
