#pragma once

#include "selected_items.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FileController;

// Files dropped from the desktop onto a pane: a drop on the remote pane
// uploads each dropped path into the folder that pane shows.
class FileDrop {
public:
    // The length of a file, 0 for a folder, none when it cannot be read.
    using LengthOf = std::function<std::optional<qint64>(const QString& path)>;

    struct Result {
        int jobs = 0;
        // Names the file whose length could not be read; nothing was sent.
        QString error;
    };

    // One local entry per path, in drop order; none when a length cannot
    // be read.
    static std::unique_ptr<SelectedItems> selectionOf(const QStringList& paths, const LengthOf& lengthOf, QString* error);
    static Result handleDragDone(const QStringList& paths, bool isLocal, FileController& local, FileController& remote, const LengthOf& lengthOf);
    // This machine's file system.
    static std::optional<qint64> localLength(const QString& path);
};
