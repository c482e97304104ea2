#pragma once

#include "file_directory.h"
#include "read_completion.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class FileCorePort;
class ModelTimers;

// Reads folders of both sides. Local listings come back from the core's
// call; a remote one arrives later as a "file_dir" event and completes the
// read of its path, or the read times out after 2 s. One read per path.
class FileFetcher {
public:
    static constexpr int readTimeoutMs = 2000;

    FileFetcher(std::function<QUuid()> sessionId, std::shared_ptr<FileCorePort> core, std::shared_ptr<ModelTimers> timers);

    // The listing of path, unformatted; throws on a core, JSON or read
    // failure.
    QCoro::Task<FileDirectory> fetchDirectory(QString path, bool isLocal, bool showHidden);
    // The pending read of path; throws when one is pending already.
    std::shared_ptr<ReadCompletion> registerReadTask(const QString& path);
    // Completes the read the answer names; false when it completes none.
    bool tryCompleteTask(const QString& value, const QString& isLocal);
    // Completes the pending read of requestedPath with the answer.
    bool tryCompleteTask(const QString& value, const QString& isLocal, const QString& requestedPath);
    int pendingReads() const { return int(readTasks_.size()); }

private:
    std::function<QUuid()> sessionId_;
    std::shared_ptr<FileCorePort> core_;
    std::shared_ptr<ModelTimers> timers_;
    QHash<QString, std::shared_ptr<ReadCompletion>> readTasks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
