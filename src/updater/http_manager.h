#pragma once

#include "http_i_request.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The process-wide pool of transfer threads. stop() lets every worker finish
// its transfer and drain the queue, then joins them all.
class HttpManager : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<HttpManager> instance();

    HttpManager();
    ~HttpManager() override;

    void start(int threads);
    void stop();
    void addTask(std::shared_ptr<HTTP::IRequest> request);
    int workerCount() const;

private:
    void workerLoop();
    static void retainCurl();
    static void releaseCurl();

    std::deque<std::shared_ptr<HTTP::IRequest>> queue_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
    std::atomic_bool running_ {false};
};

void startHttpWorkers();
void stopHttpWorkers();
