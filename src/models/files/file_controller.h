#pragma once

#include "directory_data.h"
#include "observable.h"
#include "selected_items.h"
#include "sort_by.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class FileCorePort;
class FileFetcher;
class FileSessionPort;
class JobController;
class ModelTimers;

// One side of a file-transfer session, this computer's or the peer's: the
// folder shown, its history and sort, the selection, and the sending of
// selected items to the other side.
class FileController {
public:
    struct Deps {
        std::function<QUuid()> sessionId;
        std::shared_ptr<FileFetcher> fileFetcher;
        std::shared_ptr<JobController> jobController;
        std::shared_ptr<FileCorePort> core;
        std::shared_ptr<FileSessionPort> session;
        std::shared_ptr<ModelTimers> timers;
    };

    FileController(bool isLocal, Deps deps, std::function<DirectoryData()> otherSideData);

    const bool isLocal;
    rx::Observable<DirectoryOptions> options;
    rx::Observable<FileDirectory> directory;
    rx::Observable<QStringList> history;
    rx::Observable<SortBy> sortBy {SortBy::name};
    bool sortAscending = true;
    // The last failure of a folder read, empty after a read that worked;
    // the pane shows it.
    rx::Observable<QString> lastError;
    // What the shown listing left out (entries whose names cannot be used
    // on this side), as a sentence; empty when nothing was.
    rx::Observable<QString> notice;

    QUuid sessionId() const { return deps_.sessionId(); }
    FileFetcher& fileFetcher() { return *deps_.fileFetcher; }
    JobController& jobController() { return *deps_.jobController; }
    SelectedItems& selectedItems();
    DirectoryData otherSideData() const { return otherSideData_(); }
    DirectoryData directoryData() const { return {options.value(), directory.value()}; }

    QCoro::Task<> onReady();
    QCoro::Task<> close();

    // Shows path's listing; false when it could not be read (the shown
    // listing stays).
    QCoro::Task<bool> openDirectory(QString path, bool isBack = false);
    QCoro::Task<bool> refresh();
    QCoro::Task<bool> goToParentDirectory();
    QCoro::Task<bool> goBack();
    QCoro::Task<bool> goToHomeDirectory();
    QString homePath() const { return options.value().home + QStringLiteral("/Desktop"); }
    void changeSortStyle(SortBy sort, bool ascending = true);
    QCoro::Task<> createDir(QString path);

    // Whether a side's shown folder can take a transfer: not before its
    // first listing, nor Windows' list of drives.
    static bool canReceive(const DirectoryData& side);
    // Starts one job per selected entry of this side into the other side's
    // shown folder; false, with nothing started, when that folder cannot
    // take them or the selection is the other side's.
    bool sendFiles(const SelectedItems& selection, const DirectoryData& other);

    // A remote "file_dir" answer: totals of a job's folder, or the remote
    // home and first listing. True when it was taken as the home; the
    // error of the home's read then goes.
    bool initDirAndHome(const QVariantMap& evt);
    bool initDirAndHome(FileDirectory fd);
    // The answer of a read that timed out: shown when it is of the folder
    // asked for last, and the time-out's error goes.
    bool lateListing(FileDirectory fd);

    // "2 items are not shown, ...": the names, at most three, shown visibly.
    static QString skippedNotice(const QStringList& names);

private:
    // After the first open of onReady: the home, when that open ended
    // without a listing to show.
    QCoro::Task<bool> openHomeUnlessShown(QCoro::Task<bool> first);
    void pushHistory();
    void show(FileDirectory fd);

    // The folder the last openDirectory asked for, as sent.
    QString requested_;
    QString optionKey(const char* what) const;

    Deps deps_;
    std::function<DirectoryData()> otherSideData_;
    std::unique_ptr<SelectedItems> selectedItems_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
