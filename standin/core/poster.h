#pragma once

#include "core_value.h"
#include "wire_abi.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The core's reply thread: messages are posted to the UI from here, one
// after the other in the order they were queued, as a real core posts from
// its own threads.
class Poster {
public:
    Poster();
    ~Poster();

    void setPostFunction(PostObjectFn post) { post_.store(post); }
    PostObjectFn postFunction() const { return post_.load(); }

    void enqueue(int64_t port, CoreValue message);
    // Posts the successful reply [0, value].
    void enqueueSuccess(int64_t port, CoreValue value);
    // Runs `work` on this thread in its turn and posts the successful reply
    // with what it returns: a slow step of an operation (a store written to
    // disk) holds up the replies queued after it, never the caller.
    void enqueueWork(int64_t port, std::function<CoreValue()> work);
    // Blocks until everything queued so far has been handed to the post
    // function.
    void waitIdle();

private:
    void run();

    std::atomic<PostObjectFn> post_ {nullptr};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    struct Item {
        int64_t port;
        CoreValue message;
        // Whether `message` is the value of a successful reply.
        bool asSuccess;
        std::function<CoreValue()> work;
    };
    std::deque<Item> queue_;
    // The turn being posted, on the poster's thread only.
    std::deque<Item> batch_;
    // Where the message being posted is written, on the poster's thread
    // only: the UI copies it before post returns.
    CoreValue::Scratch scratch_;
    bool busy_ = false;
    // Read without the lock while a turn is posted: nothing more is posted
    // once the end has come.
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};
