/*
 * Builds one fetcher, one job controller and a local and a remote FileController that share the
 * session-id getter, core and timers, then routes the session's events to them by name. Folder
 * listings are parsed once here and go both to the remote controller and to the fetcher's pending
 * reads. Finished jobs trigger a coalesced re-read of both panes, and overwrite questions go
 * through evtLoop to a dialog. Each coroutine keeps a weak_ptr to alive_ and returns right after
 * any wait if the model was destroyed meanwhile.
 */
#include "file_model.h"
#include "detached_task.h"

#include "file_core_port.h"
#include "file_session_port.h"
#include "model_timers.h"

#include <QDebug>

#include <stdexcept>

namespace {

} // namespace

// evtLoop takes the timers from the parameter, because ports_ is declared after it and is still
// empty while evtLoop is constructed.
FileModel::FileModel(Ports ports) :
    evtLoop(ports.timers, [this](FileDialogEventLoop::Event e) { return overrideFileConfirm(std::move(e.data), e.overrideConfirm, e.skip); }),
    ports_(std::move(ports))
{
    auto session = ports_.session;
    // The lambda holds the session pointer and asks for the id on every call, so each user gets
    // the current id.
    auto getSessionId = [session]() -> QUuid { return session->sessionId(); };
    fileFetcher = std::make_shared<FileFetcher>(getSessionId, ports_.core, ports_.timers);
    jobController = std::make_shared<JobController>(getSessionId, ports_.core, ports_.jobID);
    FileController::Deps deps {getSessionId, fileFetcher, jobController, ports_.core, ports_.session, ports_.timers};
    // Each controller looks up its peer's folder only when it is called. remoteController does not
    // exist yet when this line runs, so this lambda must not be called during construction.
    localController = std::make_unique<FileController>(true, deps, [this] { return remoteController->directoryData(); });
    remoteController = std::make_unique<FileController>(false, deps, [this] { return localController->directoryData(); });
    // Only the peer's folders arrive as answers of their own.
    fileFetcher->onLateListing = [this](FileDirectory dir) { remoteController->lateListing(std::move(dir)); };
}

FileModel::~FileModel() = default;

QUuid FileModel::sessionId() const
{
    return ports_.session->sessionId();
}

bool FileModel::handlesEvent(const QString& name)
{
    // Must list exactly the names that handleEvent branches on.
    static const QStringList names {QStringLiteral("file_dir"), QStringLiteral("job_progress"), QStringLiteral("job_done"),
                                    QStringLiteral("job_error"), QStringLiteral("override_file_confirm"), QStringLiteral("load_last_job"),
                                    QStringLiteral("update_folder_files")};
    return names.contains(name);
}

bool FileModel::handleEvent(const QString& name, const QVariantMap& evt)
{
    if (name == QLatin1String("file_dir")) {
        receiveFileDir(evt);
    } else if (name == QLatin1String("job_progress")) {
        jobController->tryUpdateJobProgress(evt);
    } else if (name == QLatin1String("job_done")) {
        // Both panes are re-read only when jobDone reports the job as done.
        if (jobController->jobDone(evt))
            refreshAfterJob();
    } else if (name == QLatin1String("job_error")) {
        jobController->jobError(evt);
    } else if (name == QLatin1String("override_file_confirm")) {
        postOverrideFileConfirm(evt);
    } else if (name == QLatin1String("load_last_job")) {
        jobController->loadLastJob(evt);
    } else if (name == QLatin1String("update_folder_files")) {
        jobController->updateFolderFiles(evt);
    } else {
        return false;
    }
    return true;
}

QCoro::Task<> FileModel::onReady()
{
    std::weak_ptr<bool> alive = alive_;
    evtLoop.onReady();
    // Local is handled before remote. If the model dies while local is waiting, the remote
    // controller is left alone.
    co_await localController->onReady();
    if (alive.expired())
        co_return;
    co_await remoteController->onReady();
}

void FileModel::receiveFileDir(const QVariantMap& evt)
{
    const QVariant isLocal = evt.value(QStringLiteral("is_local"));
    const QVariant value = evt.value(QStringLiteral("value"));
    // An event without either field is ignored without a log.
    if (!value.isValid() || !isLocal.isValid())
        return;
    // Read once: a listing of 100,000 entries is megabytes of JSON.
    FileDirectory dir;
    try {
        dir = FileDirectory::fromJsonText(value.toString());
    } catch (const std::exception& e) {
        qDebug().noquote() << "file_dir err: " + QString::fromUtf8(e.what());
        return;
    }
    bool home = false;
    // is_local is compared as text, so only the exact "false" marks a remote answer and lets it
    // update the remote controller's home.
    if (isLocal.toString() == QLatin1String("false"))
        home = remoteController->initDirAndHome(dir);
    // This refuses job listings (id above 0) and listings without a path. It may instead hand a
    // listing that arrived after its time-out to onLateListing.
    if (fileFetcher->tryCompleteTask(dir))
        return;
    // The read of the empty path asks for the home folder, and the answer
    // names the folder: that read is answered too, so it does not run
    // into its time-out and report a failure the user never had.
    if (home)
        fileFetcher->tryCompleteTask(std::move(dir), QString());
}

QCoro::Task<> FileModel::refreshAll()
{
    std::weak_ptr<bool> alive = alive_;
    co_await localController->refresh();
    if (alive.expired())
        co_return;
    co_await remoteController->refresh();
}

void FileModel::refreshAfterJob()
{
    // A reading already due absorbs this request.
    if (refreshDue_)
        return;
    refreshDue_ = true;
    if (refreshRunning_)
        return; // the running loop reads once more
    // On the next turn of the loop, so that the other reports of a burst
    // that are already queued join this reading.
    std::weak_ptr<bool> alive = alive_;
    // A delay of 0 runs the callback on the next turn of the event loop.
    ports_.timers->start(0, false, [this, alive] {
        if (!alive.expired())
            runDetached(runRefreshes(), QStringLiteral("refreshAll"));
    });
}

QCoro::Task<> FileModel::runRefreshes()
{
    std::weak_ptr<bool> alive = alive_;
    refreshRunning_ = true;
    // A job that finishes during the await sets refreshDue_ again, which makes one more pass. For
    // example, three job_done events during a reading add exactly one further reading.
    while (refreshDue_) {
        refreshDue_ = false;
        ++refreshesRun_;
        try {
            auto reading = refreshAll();
            co_await std::move(reading);
        } catch (...) {
            if (!alive.expired())
                refreshRunning_ = false;
            throw;
        }
        // After destruction no member may be touched, so refreshRunning_ is not reset.
        if (alive.expired())
            co_return;
    }
    refreshRunning_ = false;
}

QCoro::Task<> FileModel::close()
{
    std::weak_ptr<bool> alive = alive_;
    evtLoop.close();
    if (ports_.session->exists())
        ports_.session->dismissAllDialogs();
    co_await localController->close();
    if (alive.expired())
        co_return;
    co_await remoteController->close();
}

QCoro::Task<> FileModel::overrideFileConfirm(QVariantMap evt, std::optional<bool> overrideConfirm, bool skip)
{
    std::weak_ptr<bool> alive = alive_;
    std::optional<bool> decision = overrideConfirm;
    // The user is asked only when no remembered decision was passed in and the question is not
    // being skipped. When skip is set and there is no decision, decision stays empty and the else
    // branch answers with no overwrite.
    if (!decision && !skip) {
        // Arguments are made before the wait: the compiler destroys
        // temporaries of an awaited call twice across a suspension.
        auto dialog = showFileConfirmDialog(QStringLiteral("Overwrite"), evt.value(QStringLiteral("read_path")).toString(),
                                            evt.value(QStringLiteral("is_identical")).toString() == QLatin1String("true"));
        decision = co_await std::move(dialog);
        if (alive.expired())
            co_return;
    }
    bool ok = false;
    // A non-numeric id becomes 0, and then no cancel is sent.
    int id = evt.value(QStringLiteral("id")).toString().toInt(&ok);
    if (!ok)
        id = 0;
    // Only an explicit "no" cancels. An empty decision is answered as "do not overwrite".
    if (decision && !*decision) {
        // The core waits for an answer to this question; a cancel is one,
        // also for a job this list no longer shows.
        if (id > 0) {
            auto cancel = jobController->cancelJob(id);
            co_await std::move(cancel);
        }
        if (alive.expired())
            co_return;
        // getJob gives a negative index when the job is not in the table.
        const int index = jobController->getJob(id);
        if (index >= 0) {
            // Cancelled is not finished: the row says so.
            jobController->jobTable.update([&](auto& table) {
                table[size_t(index)].state = JobState::error;
                table[size_t(index)].err = QStringLiteral("cancelled");
            });
        }
    } else {
        const bool needOverride = decision.value_or(false);
        // A remembered "no" makes evtLoop skip later questions.
        if (rememberChoice)
            evtLoop.skip = !needOverride;
        bool numOk = false;
        const int fileNum = evt.value(QStringLiteral("file_num")).toString().toInt(&numOk);
        // A missing or non-numeric file_num fails the coroutine after the dialog has already been
        // answered.
        if (!numOk)
            throw std::runtime_error("override_file_confirm: bad file_num");
        const bool isUpload = evt.value(QStringLiteral("is_upload")).toString() == QLatin1String("true");
        auto answer = ports_.core->sessionSetConfirmOverrideFile(sessionId(), id, fileNum, needOverride, rememberChoice, isUpload);
        co_await std::move(answer);
        if (alive.expired())
            co_return;
    }
    if (rememberChoice)
        evtLoop.overrideConfirm = decision;
}

QCoro::Task<std::optional<bool>> FileModel::showFileConfirmDialog(QString title, QString content, bool isIdentical)
{
    // Reset first, so a missing session or a destroyed model leaves no stale "remember" from an
    // earlier dialog.
    rememberChoice = false;
    if (!ports_.session->exists())
        co_return std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    auto dialog = ports_.session->showFileConfirmDialog(title, content, isIdentical, rememberChoice);
    const FileSessionPort::ConfirmAnswer answer = co_await std::move(dialog);
    if (alive.expired())
        co_return std::nullopt;
    rememberChoice = answer.remember;
    co_return answer.decision;
}
