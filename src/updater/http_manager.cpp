/*
 * Runs queued transfers on one shared pool of worker threads that wait on a single condition
 * variable. libcurl's global set-up is kept alive by a process-wide count of managers. Workers
 * take requests in queue order and exit only when the pool is stopped and the queue is empty, so
 * stop() returns only after every queued request has run.
 */
#include "http_manager.h"

#include "http_reply.h"

#include <curl/curl.h>

namespace {
std::mutex curlCountMutex;
int curlUsers = 0;
} // namespace

std::shared_ptr<HttpManager> HttpManager::instance()
{
    // Created on the first call and kept for the life of the process.
    static std::shared_ptr<HttpManager> pool = std::make_shared<HttpManager>();
    return pool;
}

HttpManager::HttpManager()
{
    retainCurl();
}

HttpManager::~HttpManager()
{
    stop();
    releaseCurl();
}

void HttpManager::retainCurl()
{
    std::lock_guard lock(curlCountMutex);
    // Global init and the metatype registration happen for the first user only; later managers
    // only raise the count.
    if (curlUsers <= 0) {
        curl_global_init(CURL_GLOBAL_ALL);
        qRegisterMetaType<ReplyPtr>("ReplyPtr");
    }
    ++curlUsers;
}

void HttpManager::releaseCurl()
{
    std::lock_guard lock(curlCountMutex);
    if (--curlUsers == 0)
        curl_global_cleanup();
}

void HttpManager::start(int threads)
{
    std::lock_guard lock(mutex_);
    running_ = true;
    for (int i = 0; i < threads; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

void HttpManager::stop()
{
    std::vector<std::thread> joining;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        // Threads are moved out under the lock and joined outside it, because the workers need
        // that lock to drain the queue.
        joining.swap(workers_);
    }
    wake_.notify_all();
    for (std::thread& worker : joining) {
        if (worker.joinable())
            worker.join();
    }
}

int HttpManager::workerCount() const
{
    std::lock_guard lock(mutex_);
    return int(workers_.size());
}

void HttpManager::addTask(std::shared_ptr<HTTP::IRequest> request)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void HttpManager::workerLoop()
{
    for (;;) {
        std::shared_ptr<HTTP::IRequest> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || !running_; });
            if (queue_.empty())
                return; // stopped and drained
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task->run();
    }
}

void startHttpWorkers()
{
    HttpManager::instance()->start(5);
}

void stopHttpWorkers()
{
    HttpManager::instance()->stop();
}
