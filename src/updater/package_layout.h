#pragma once

#include "bit_archive_item.h"
#include "update_failure.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Whether the items of a package can be laid out on this system at all,
// decided from their names before anything is written: no name longer
// than a file system takes, no path longer or deeper than the system
// takes in any of the folders the updater puts it in (the staging folder,
// its backup, the program folder), and no name that the package makes both a
// file and a folder. Without this the first such item fails the
// extraction halfway with a system error that tells the user nothing.
// Items whose path is refused elsewhere (ArchiveItemPath) are skipped.
class PackageLayout {
public:
    struct Problem {
        UpdateFailureCause cause;
        QString item; // relative, as the package names it
        QString detail; // for the log
    };

    // Deeper than any program's folder tree; the folders of a path are made
    // one by one, so the depth is bounded on its own too.
    static constexpr int kMaxDepth = 256;

    static std::optional<Problem> check(const QVector<BitArchiveItem>& items, const QStringList& folders,
                                        Qt::CaseSensitivity names);
};
