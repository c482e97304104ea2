#pragma once

#include "file_directory.h"
#include "read_completion.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

class FileCorePort;
class ModelTimers;

// A read of a path whose earlier read is still pending: refused before the
// request goes out. The earlier read shows the folder when its answer
// comes, so this is nothing to tell the user.
class DuplicateReadError : public std::runtime_error {
public:
    DuplicateReadError() :
        std::runtime_error("Failed to registerReadTask, already have same read job") { }
};

// Reads folders of both sides. Local listings come back from the core's
// call; a remote one arrives later as a "file_dir" event and completes the
// read of its path, or the read times out 2 s after the core's call took
// the request (a core that lists a big folder before its call returns
// has answered by then, and its answer is not failed by a timer that fell
// due while the call held the loop). One read per path.
class FileFetcher {
public:
    static constexpr int readTimeoutMs = 2000;

    FileFetcher(std::function<QUuid()> sessionId, std::shared_ptr<FileCorePort> core, std::shared_ptr<ModelTimers> timers);

    // The listing of path, unformatted; throws on a core, JSON or read
    // failure.
    QCoro::Task<FileDirectory> fetchDirectory(QString path, bool isLocal, bool showHidden);
    // The pending read of path; throws DuplicateReadError when one is
    // pending already. Its time-out starts once the request is out
    // (fetchDirectory).
    std::shared_ptr<ReadCompletion> registerReadTask(const QString& path);
    // Completes the read the answer names; false when it completes none.
    bool tryCompleteTask(const QString& value, const QString& isLocal);
    bool tryCompleteTask(FileDirectory dir);
    // Completes the pending read of requestedPath with the listing.
    bool tryCompleteTask(FileDirectory dir, const QString& requestedPath);
    // Completes the pending read of requestedPath with the answer.
    bool tryCompleteTask(const QString& value, const QString& isLocal, const QString& requestedPath);
    int pendingReads() const { return int(readTasks_.size()); }

    // An answer that comes after its read timed out (a busy loop may take
    // the time-out before the answer it already holds): handed here
    // instead of being dropped.
    std::function<void(FileDirectory)> onLateListing;

private:
    std::function<QUuid()> sessionId_;
    std::shared_ptr<FileCorePort> core_;
    std::shared_ptr<ModelTimers> timers_;
    // Starts (or starts again) the read's time-out from now.
    void armTimeout(const QString& path, const std::shared_ptr<ReadCompletion>& task);

    QHash<QString, std::shared_ptr<ReadCompletion>> readTasks_;
    // The running time-out of each pending read.
    QHash<const ReadCompletion*, int> timeouts_;
    // Paths whose read timed out, until an answer for them comes.
    QSet<QString> timedOut_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
