/*
 * Turns paths dropped from the desktop into a selection of local entries and, for a drop on the
 * remote pane, uploads that selection into the folder the remote pane shows. A drop on the local
 * pane does nothing and reports zero jobs.
 */
#include "file_drop.h"

#include "file_controller.h"
#include "job_controller.h"
#include "path_util.h"

#include <QDebug>
#include <QFileInfo>

std::unique_ptr<SelectedItems> FileDrop::selectionOf(const QStringList& paths, const LengthOf& lengthOf, QString* error)
{
    auto selection = std::make_unique<SelectedItems>(true);
    std::vector<EntryPtr> items;
    for (const QString& path : paths) {
        const std::optional<qint64> length = lengthOf(path);
        // One unreadable path fails the whole drop, so nothing is sent for any path.
        if (!length) {
            if (error)
                *error = QStringLiteral("Cannot retrieve length of file: ") + path;
            return nullptr;
        }
        auto e = std::make_shared<Entry>();
        e->entryType = 4;
        e->path = path;
        e->name = PathUtil::basename(path, PathUtil::localIsWindows());
        e->size = *length;
        items.push_back(e);
    }
    selection->items.setAndNotify(std::move(items));
    return selection;
}

FileDrop::Result FileDrop::handleDragDone(const QStringList& paths, bool isLocal, FileController& local, FileController& remote,
                                          const LengthOf& lengthOf)
{
    Result result;
    if (isLocal)
        return result;
    std::unique_ptr<SelectedItems> selection = selectionOf(paths, lengthOf, &result.error);
    if (!selection) {
        qDebug().noquote() << result.error;
        return result;
    }
    // Jobs are counted by how far the shared counter moved. For example, 7 before and 10 after
    // gives 3 jobs. The count is still taken when sendFiles fails.
    const int before = local.jobController().jobID().value();
    if (!local.sendFiles(*selection, remote.directoryData()))
        result.error = QStringLiteral("The remote folder cannot take files");
    result.jobs = local.jobController().jobID().value() - before;
    return result;
}

std::optional<qint64> FileDrop::localLength(const QString& path)
{
    const QFileInfo fi(path);
    // Checked before isFile, which is false for a folder, so a dropped folder passes with length
    // 0.
    if (fi.isDir())
        return 0;
    if (!fi.isFile() || !fi.isReadable())
        return std::nullopt;
    return fi.size();
}
