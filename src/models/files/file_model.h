#pragma once

#include "file_controller.h"
#include "file_dialog_event_loop.h"
#include "file_fetcher.h"
#include "job_controller.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class FileCorePort;
class FileSessionPort;
class ModelTimers;

// The file-transfer side of a session: this computer's folders and the
// peer's, the transfer jobs and the overwrite questions. Idle until the
// session's peer information arrives on a file-transfer connection
// (onReady); the session's event dispatcher hands it its events through
// handleEvent.
class FileModel {
public:
    struct Ports {
        std::shared_ptr<FileCorePort> core;
        std::shared_ptr<FileSessionPort> session;
        std::shared_ptr<ModelTimers> timers;
        // The window instance's one counter.
        std::shared_ptr<JobID> jobID;
    };

    explicit FileModel(Ports ports);
    ~FileModel();

    std::shared_ptr<FileFetcher> fileFetcher;
    std::shared_ptr<JobController> jobController;
    std::unique_ptr<FileController> localController;
    std::unique_ptr<FileController> remoteController;
    FileDialogEventLoop evtLoop;
    bool rememberChoice = false;

    // Throws when the session is gone.
    QUuid sessionId() const;

    // The events of this model, by name: "file_dir", "job_progress",
    // "job_done", "job_error", "override_file_confirm", "load_last_job",
    // "update_folder_files". False when the name is not one of them.
    bool handleEvent(const QString& name, const QVariantMap& evt);
    static bool handlesEvent(const QString& name);

    QCoro::Task<> onReady();
    void receiveFileDir(const QVariantMap& evt);
    QCoro::Task<> refreshAll();
    // After a finished job both panes are read again, once for a burst:
    // jobs that finish while a reading is due or running add one reading
    // after it, not one each.
    void refreshAfterJob();
    int refreshesRun() const { return refreshesRun_; }
    QCoro::Task<> close();

    void postOverrideFileConfirm(QVariantMap evt) { evtLoop.pushEvent(std::move(evt)); }
    QCoro::Task<> overrideFileConfirm(QVariantMap evt, std::optional<bool> overrideConfirm, bool skip);
    QCoro::Task<std::optional<bool>> showFileConfirmDialog(QString title, QString content, bool isIdentical);

private:
    QCoro::Task<> runRefreshes();

    Ports ports_;
    bool refreshDue_ = false;
    bool refreshRunning_ = false;
    int refreshesRun_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
