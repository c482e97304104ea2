/*
 * Drives one side, local or remote, of the file browser. When the session is ready it loads the
 * side's saved options and first folder. It reads folders through the fetcher, then formats and
 * shows them, and it keeps a back history and the selection across rereads. Send and create-folder
 * jobs are started through the core and the job controller. Each coroutine holds a weak copy of
 * alive_ and stops after any wait once that has expired. requested_ records the last folder asked
 * for, so late listings and the home event can tell whether they answer it. Options are saved to
 * and read from the core's per-peer options under side-prefixed keys.
 */
#include "file_controller.h"
#include "detached_task.h"

#include "file_core_port.h"
#include "file_fetcher.h"
#include "file_session_port.h"
#include "job_controller.h"
#include "model_timers.h"
#include "path_util.h"
#include "transfer_failure_text.h"
#include "visible_text.h"

#include <QHash>

#include <QDebug>

#include <exception>
#include <limits>

namespace {

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Awaits a task whose result is not needed, so it can be started without the caller waiting.
QCoro::Task<> detach(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

FileController::FileController(bool isLocal, Deps deps, std::function<DirectoryData()> otherSideData) :
    isLocal(isLocal),
    deps_(std::move(deps)),
    otherSideData_(std::move(otherSideData))
{
}

SelectedItems& FileController::selectedItems()
{
    // Created on first use with this side's locality.
    if (!selectedItems_)
        selectedItems_ = std::make_unique<SelectedItems>(isLocal);
    return *selectedItems_;
}

QString FileController::optionKey(const char* what) const
{
    // Prefixes an option name by side, e.g. "dir" becomes "local_dir" or "remote_dir".
    return (isLocal ? QStringLiteral("local_") : QStringLiteral("remote_")) + QLatin1String(what);
}

QCoro::Task<> FileController::onReady()
{
    // A weak copy of alive_: after each wait, its expiry means the controller must not be touched.
    std::weak_ptr<bool> alive = alive_;
    // Copied so the delays below do not read a member after the controller may be gone.
    auto timers = deps_.timers;
    DirectoryOptions opts = options.value();
    try {
        // Only the local side asks the core for its home here; the remote home comes from
        // initDirAndHome.
        if (isLocal)
            opts.home = co_await deps_.core->mainGetHomeDir();
        if (alive.expired())
            co_return;
        // Each call's arguments die before its wait: the compiler would
        // otherwise destroy such temporaries twice across the suspension.
        auto hiddenTask = deps_.core->sessionGetPeerOption(sessionId(), optionKey("show_hidden"));
        const QString hidden = co_await std::move(hiddenTask);
        if (alive.expired())
            co_return;
        // Any non-empty stored value means shown, matching close(), which stores "Y" or an empty
        // text.
        opts.showHidden = !hidden.isEmpty();
    } catch (const std::exception& e) {
        qDebug().noquote() << "FileController onReady: " + what(e);
        if (alive.expired())
            co_return;
    }
    // This computer follows its own platform's rules; the peer those its
    // information names.
    opts.isWindows = isLocal ? PathUtil::localIsWindows()
                             : (deps_.session->exists() && deps_.session->peerPlatform() == QLatin1String("Windows"));
    options.set(opts);

    co_await ModelTimers::delay(timers, 100);
    if (alive.expired())
        co_return;
    QString dir;
    try {
        auto dirTask = deps_.core->sessionGetPeerOption(sessionId(), optionKey("dir"));
        dir = co_await std::move(dirTask);
    } catch (const std::exception& e) {
        qDebug().noquote() << "FileController onReady: " + what(e);
    }
    if (alive.expired())
        co_return;
    // With no saved folder the home is used, which for the remote side may still be empty.
    if (dir.isEmpty())
        dir = options.value().home;
    // Started but not awaited, so the one-second delay below runs alongside the first read.
    QCoro::Task<bool> first = openDirectory(dir);

    co_await ModelTimers::delay(timers, 1000);
    if (alive.expired())
        co_return;
    // Ready after the second, as before; a first listing still on its way
    // then is waited for on its own.
    detach(openHomeUnlessShown(std::move(first)));
}

QCoro::Task<bool> FileController::openHomeUnlessShown(QCoro::Task<bool> first)
{
    std::weak_ptr<bool> alive = alive_;
    // A slow first listing (a folder of 100,000 entries) shows when it
    // comes; opening the home meanwhile would only be refused as a second
    // read of the same folder. The home is opened when that read ended and
    // showed nothing.
    co_await std::move(first);
    // Skips the home when the controller is gone or any folder is already shown.
    if (alive.expired() || !directory.value().path.isEmpty())
        co_return false;
    auto open = openDirectory(options.value().home);
    co_return co_await std::move(open);
}

QCoro::Task<> FileController::close()
{
    std::weak_ptr<bool> alive = alive_;
    // Read before any wait, so the values saved are those at the moment of closing.
    const QString path = directory.value().path;
    const bool hidden = options.value().showHidden;
    try {
        const QUuid id = sessionId();
        auto dirTask = deps_.core->sessionPeerOption(id, optionKey("dir"), path);
        co_await std::move(dirTask);
        if (alive.expired())
            co_return;
        auto hiddenTask = deps_.core->sessionPeerOption(id, optionKey("show_hidden"), hidden ? QStringLiteral("Y") : QString());
        co_await std::move(hiddenTask);
    } catch (const std::exception& e) {
        qDebug().noquote() << "FileController close: " + what(e);
    }
    if (alive.expired())
        co_return;
    // Reached after both saves, or after one failed, and only while the controller lives.
    directory.set(FileDirectory());
    options.set(DirectoryOptions());
}

void FileController::pushHistory()
{
    const QString shown = directory.value().path;
    const QStringList& h = history.value();
    // The same folder twice in a row is stored once, e.g. repeated refreshes do not grow the
    // history.
    if (!h.isEmpty() && h.last() == shown)
        return;
    history.update([&](QStringList& list) { list.append(shown); });
}

QCoro::Task<bool> FileController::openDirectory(QString path, bool isBack)
{
    // The names "." and ".." reread the shown folder or open its parent; both come back here with
    // a real path.
    if (path == QLatin1String("."))
        co_return co_await refresh();
    if (path == QLatin1String(".."))
        co_return co_await goToParentDirectory();
    if (!isBack)
        pushHistory();
    const DirectoryOptions opts = options.value();
    // On Windows a leading slash is dropped and a trailing backslash added, e.g. "/C:" becomes
    // "C:\"; a lone "/" stays as it is.
    if (opts.isWindows && path.size() > 1 && path.startsWith(QLatin1Char('/'))) {
        path = path.mid(1);
        if (!path.endsWith(QLatin1Char('\\')))
            path += QLatin1Char('\\');
    }
    std::weak_ptr<bool> alive = alive_;
    // Recorded before the fetch, so lateListing and initDirAndHome can tell whether a listing
    // answers the last folder asked for.
    requested_ = path;
    try {
        auto fetch = deps_.fileFetcher->fetchDirectory(path, isLocal, opts.showHidden);
        FileDirectory fd = co_await std::move(fetch);
        if (alive.expired())
            co_return false;
        // Formatted with the options and sort current after the wait, not those read before it.
        fd.format(options.value().isWindows, sortBy.value(), sortAscending);
        show(std::move(fd));
        lastError.set(QString());
        co_return true;
    } catch (const DuplicateReadError& e) {
        // The folder's read is still running (a double click on a folder
        // that is loading): that read shows it, this one failed nothing.
        qDebug().noquote() << "Failed to openDirectory " + path + ": " + what(e);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed to openDirectory " + path + ": " + what(e);
        if (!alive.expired())
            lastError.set(transferFailureReason(e));
    }
    co_return false;
}

void FileController::show(FileDirectory fd)
{
    // Names the fetcher left out are reported in a notice; a listing without them clears it.
    notice.set(fd.skipped.isEmpty() ? QString() : skippedNotice(fd.skipped));
    // A new reading of the same folder keeps the selection: its entries are
    // new records, so the selected ones are found again by name.
    std::vector<EntryPtr> kept;
    // Compared before the new listing replaces the shown one.
    const bool sameFolder = fd.path == directory.value().path;
    const std::vector<EntryPtr> selected = selectedItems().items.value();
    if (sameFolder && !selected.empty()) {
        QHash<QString, EntryPtr> byName;
        byName.reserve(int(fd.entries.size()));
        for (const EntryPtr& e : fd.entries)
            byName.insert(e->name, e);
        for (const EntryPtr& s : selected) {
            // Selected names missing from the new listing drop out, and drives are never kept.
            if (const EntryPtr e = byName.value(s->name); e && !e->isDrive())
                kept.push_back(e);
        }
    }
    directory.setAndNotify(std::move(fd));
    if (sameFolder && !selected.empty())
        selectedItems().items.setAndNotify(std::move(kept));
}

QString FileController::skippedNotice(const QStringList& names)
{
    QStringList shown;
    // At most three names are quoted, e.g. five names give three quoted names followed by " and 2
    // more".
    for (int i = 0; i < names.size() && i < 3; ++i)
        shown << QLatin1Char('"') + visibleName(names[i]) + QLatin1Char('"');
    QString list = shown.join(QStringLiteral(", "));
    if (names.size() > 3)
        list += QStringLiteral(" and %1 more").arg(names.size() - 3);
    return (names.size() == 1 ? QStringLiteral("1 item is not shown, its name cannot be used here: ")
                              : QStringLiteral("%1 items are not shown, their names cannot be used here: ").arg(names.size()))
        + list;
}

QCoro::Task<bool> FileController::refresh()
{
    auto open = openDirectory(directory.value().path);
    co_return co_await std::move(open);
}

QCoro::Task<bool> FileController::goToParentDirectory()
{
    const bool win = options.value().isWindows;
    const QString path = directory.value().path;
    const QString parent = PathUtil::dirname(path, win);
    // A Windows path that is its own parent, such as a drive root, goes up to "/" instead.
    auto open = openDirectory(win && parent == path ? QStringLiteral("/") : parent);
    co_return co_await std::move(open);
}

QCoro::Task<bool> FileController::goBack()
{
    // Pops entries until one differs from the shown folder and opens it with isBack, so it is not
    // pushed again; an empty entry ends the walk with false.
    while (!history.value().isEmpty()) {
        QString last;
        history.update([&](QStringList& list) { last = list.takeLast(); });
        if (last.isEmpty())
            co_return false;
        if (last != directory.value().path) {
            auto open = openDirectory(last, true);
            co_return co_await std::move(open);
        }
    }
    co_return false;
}

QCoro::Task<bool> FileController::goToHomeDirectory()
{
    auto open = openDirectory(homePath());
    co_return co_await std::move(open);
}

void FileController::changeSortStyle(SortBy sort, bool ascending)
{
    // The direction first: observers of sortBy read it when they hear of
    // the new column.
    sortAscending = ascending;
    sortBy.set(sort);
    // The shown listing is resorted in place and is not fetched again.
    directory.update([&](FileDirectory& d) { d.changeSortStyle(sort, ascending); });
}

QCoro::Task<> FileController::createDir(QString path)
{
    // Each request takes the next job id; the last argument is true for the remote side.
    const int actId = deps_.jobController->jobID().next();
    auto create = deps_.core->sessionCreateDir(sessionId(), actId, path, !isLocal);
    co_await std::move(create);
}

bool FileController::canReceive(const DirectoryData& side)
{
    const QString& path = side.directory.path;
    if (path.isEmpty())
        return false;
    // A side can receive only into a shown folder, and a Windows side showing "/" is refused as
    // well.
    return !(side.options.isWindows && path == QLatin1String("/"));
}

bool FileController::sendFiles(const SelectedItems& selection, const DirectoryData& other)
{
    // The selection must belong to this side.
    if (selection.isLocal != isLocal)
        return false;
    if (!canReceive(other)) {
        qDebug().noquote() << "sendFiles refused: no folder to send to";
        return false;
    }
    const bool isRemote = !isLocal;
    const bool sourceWindows = options.value().isWindows;
    const QString toPath = other.directory.path;
    QUuid id;
    try {
        // A missing session ends the send before any job is added.
        id = sessionId();
    } catch (const std::exception& e) {
        qDebug().noquote() << "sendFiles: " + what(e);
        return false;
    }
    for (const EntryPtr& entry : selection.items.value()) {
        // Drives are skipped; every other entry gets a job and a send to the same name inside the
        // other side's folder.
        if (entry->isDrive())
            continue;
        const int actId = deps_.jobController->add(*entry, isRemote, sourceWindows);
        const QString to = PathUtil::join(toPath, entry->name, other.options.isWindows);
        // Started without waiting, so every selected entry's send is requested in one pass.
        runDetached(deps_.core->sessionSendFiles(id, actId, entry->path, to, other.options.showHidden, isRemote),
                    QStringLiteral("sessionSendFiles"));
        qDebug().noquote() << "path: " + entry->path + ", toPath: " + toPath + ", to: " + to;
    }
    return true;
}

bool FileController::initDirAndHome(const QVariantMap& evt)
{
    try {
        // A value that does not parse is logged and counts as not handled.
        return initDirAndHome(FileDirectory::fromJsonText(evt.value(QStringLiteral("value")).toString()));
    } catch (const std::exception& e) {
        qDebug().noquote() << "initDirAndHome err=" + what(e);
    }
    return false;
}

bool FileController::lateListing(FileDirectory fd)
{
    // Only a listing of the last folder asked for is shown; any other is refused.
    if (fd.path != requested_)
        return false;
    fd.format(options.value().isWindows, sortBy.value(), sortAscending);
    show(std::move(fd));
    lastError.set(QString());
    return true;
}

bool FileController::initDirAndHome(FileDirectory fd)
{
    // A positive id marks a listing made for a transfer job: its sizes become the job's total and
    // it is never shown, e.g. sizes 10 and 20 give 30.
    if (fd.id > 0) {
        // Sizes are never negative (Entry::fromJson); the sum saturates.
        qint64 total = 0;
        for (const EntryPtr& e : fd.entries)
            total = e->size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max() : total + e->size;
        // The total is set only for a job the job controller still knows.
        if (deps_.jobController->getJob(fd.id) >= 0) {
            deps_.jobController->setTotalSizeFromListing(fd.id, total);
            qDebug().noquote() << "update receive details: " + fd.path;
        }
        return false;
    }
    // Only the first home listing is taken; once a home is known, later ones are refused.
    if (!options.value().home.isEmpty())
        return false;
    // The entries become this listing's own: the same answer may also
    // complete a read, which formats its records for itself.
    for (EntryPtr& e : fd.entries)
        e = std::make_shared<Entry>(*e);
    fd.format(options.value().isWindows, sortBy.value(), sortAscending);
    DirectoryOptions opts = options.value();
    opts.home = fd.path;
    options.set(opts);
    qDebug().noquote() << "init remote home: " + fd.path;
    // The answer of the home's read (of the empty path, or of the folder it
    // names): that read's failure, a time-out before this came, is over. A
    // failure of some other folder asked for since stays.
    const bool answersLastRead = requested_.isEmpty() || requested_ == fd.path;
    show(std::move(fd));
    if (answersLastRead)
        lastError.set(QString());
    return true;
}
