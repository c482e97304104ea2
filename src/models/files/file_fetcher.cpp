#include "file_fetcher.h"

#include "file_core_port.h"
#include "model_timers.h"

#include <QDebug>

#include <stdexcept>

FileFetcher::FileFetcher(std::function<QUuid()> sessionId, std::shared_ptr<FileCorePort> core, std::shared_ptr<ModelTimers> timers) :
    sessionId_(std::move(sessionId)),
    core_(std::move(core)),
    timers_(std::move(timers))
{
}

QCoro::Task<FileDirectory> FileFetcher::fetchDirectory(QString path, bool isLocal, bool showHidden)
{
    const QUuid id = sessionId_();
    if (isLocal) {
        auto read = core_->sessionReadLocalDirSync(id, path, showHidden);
        const QString text = co_await std::move(read);
        co_return FileDirectory::fromJsonText(text);
    }
    // Registered before the request goes out: the answer may arrive before
    // the call returns, and must find its read waiting.
    std::shared_ptr<ReadCompletion> task = registerReadTask(path);
    std::weak_ptr<bool> alive = alive_;
    try {
        auto send = core_->sessionReadRemoteDir(id, path, showHidden);
        co_await std::move(send);
    } catch (...) {
        if (!alive.expired() && readTasks_.value(path) == task)
            readTasks_.remove(path);
        throw;
    }
    // The time-out starts only now that the core has the request. While
    // the call ran (a core may list the folder before it returns) the
    // loop stood still, and a timer started before it would be due when
    // the loop goes on, perhaps taken before the answer the core already
    // gave.
    if (!alive.expired() && !task->isDone() && readTasks_.value(path) == task)
        armTimeout(path, task);
    co_return co_await task;
}

std::shared_ptr<ReadCompletion> FileFetcher::registerReadTask(const QString& path)
{
    if (readTasks_.contains(path))
        throw DuplicateReadError();
    auto task = std::make_shared<ReadCompletion>();
    readTasks_.insert(path, task);
    return task;
}

void FileFetcher::armTimeout(const QString& path, const std::shared_ptr<ReadCompletion>& task)
{
    if (const int running = timeouts_.take(task.get()))
        timers_->stop(running);
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<ReadCompletion> weak = task;
    const ReadCompletion* key = task.get();
    const int id = timers_->start(readTimeoutMs, false, [this, alive, weak, path, key] {
        if (alive.expired())
            return;
        timeouts_.remove(key);
        auto t = weak.lock();
        if (!t || t->isDone())
            return;
        // Only this read's own entry: a later read of the path stays.
        if (readTasks_.value(path) == t)
            readTasks_.remove(path);
        timedOut_.insert(path);
        t->fail(std::make_exception_ptr(std::runtime_error("Failed to read dir, timeout")));
    });
    timeouts_.insert(key, id);
}

bool FileFetcher::tryCompleteTask(const QString& value, const QString& isLocal, const QString& requestedPath)
{
    if (value.isNull() || isLocal.isNull() || !readTasks_.contains(requestedPath))
        return false;
    try {
        return tryCompleteTask(FileDirectory::fromJsonText(value), requestedPath);
    } catch (const std::exception& e) {
        qDebug().noquote() << "tryCompleteJob err: " + QString::fromUtf8(e.what());
        return false;
    }
}

bool FileFetcher::tryCompleteTask(const QString& value, const QString& isLocal)
{
    if (value.isNull() || isLocal.isNull())
        return false;
    try {
        return tryCompleteTask(FileDirectory::fromJsonText(value));
    } catch (const std::exception& e) {
        qDebug().noquote() << "tryCompleteJob err: " + QString::fromUtf8(e.what());
        return false;
    }
}

bool FileFetcher::tryCompleteTask(FileDirectory dir)
{
    if (dir.id > 0 || dir.path.isEmpty())
        return false;
    const QString path = dir.path;
    if (!readTasks_.contains(path) && timedOut_.remove(path) && onLateListing) {
        qDebug().noquote() << "late answer for " + path;
        onLateListing(std::move(dir));
        return true;
    }
    return tryCompleteTask(std::move(dir), path);
}

bool FileFetcher::tryCompleteTask(FileDirectory dir, const QString& requestedPath)
{
    auto it = readTasks_.find(requestedPath);
    if (it == readTasks_.end())
        return false;
    std::shared_ptr<ReadCompletion> task = it.value();
    readTasks_.erase(it);
    timedOut_.remove(requestedPath);
    if (const int running = timeouts_.take(task.get()))
        timers_->stop(running);
    task->complete(std::move(dir));
    return true;
}
