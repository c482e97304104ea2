#pragma once

#include "entry.h"
#include "sort_by.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// What a sort reads of one entry, kept beside the listing's entries so that
// a re-sort runs over a compact array and reads no entry.
struct EntrySortKey {
    qint64 size = 0;
    qint64 modifiedTime = 0;
    qint32 nameRank = -1;
    bool folder = false; // folders and drives, which come first

    bool operator==(const EntrySortKey&) const = default;
};

// One folder listing: its entries in display order, the id of the job it
// was read for (0 for a plain listing) and the folder's path.
struct FileDirectory {
    std::vector<EntryPtr> entries;
    qint64 id = 0;
    QString path;
    // The names of entries left out because they cannot be used here.
    QStringList skipped;
    // The sort keys of the entries, in their order; made by format(), and
    // empty until then (a sort then reads the entries themselves).
    std::vector<EntrySortKey> sortKeys;
    // Made by format(), kept by a re-sort: the same token names a new order
    // of the same entries, another one a new reading.
    std::shared_ptr<const int> listing;

    bool operator==(const FileDirectory&) const = default;

    // {"id": integer, "path": text, "entries": [entry objects]}; one
    // malformed entry fails the whole listing (throws std::runtime_error),
    // one that is refused (Entry::Refused) is left out and named in skipped.
    static FileDirectory fromJson(const QVariant& value);
    static FileDirectory fromJsonText(const QString& text);

    void clear();
    // Sets each entry's path from the listing's path and its name, then
    // sorts when a key is given.
    void format(bool isWindows, std::optional<SortBy> sort = std::nullopt, bool ascending = true);
    void changeSortStyle(SortBy sort, bool ascending = true);

    // The sort of a list of entries: folders and drives before files for
    // name, type and size (each group sorted on its own), all mixed for
    // modified, the newest first.
    static std::vector<EntryPtr> sorted(std::vector<EntryPtr> entries, SortBy sort, bool ascending);
};
