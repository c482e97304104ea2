#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

// One item of a folder listing. Entry types below 3 are folders, 3 is a
// drive, 4 and above are files. Selections and the type-ahead search refer
// to entries by identity, so listings hold them through shared pointers.
struct Entry {
    int entryType = 4;
    qint64 modifiedTime = 0;
    QString name;
    QString path;
    qint64 size = 0;
    // The entry's place in its listing's order by lower-cased name, given
    // by the listing's first sort by name (-1 before it): a later sort by
    // name places entries by it instead of comparing names again.
    int nameRank = -1;

    bool isDrive() const { return entryType == 3; }
    bool isFolder() const { return entryType < 3; }
    bool isFile() const { return entryType >= 4; }
    QDateTime lastModified() const { return QDateTime::fromSecsSinceEpoch(modifiedTime); }

    // Every key must be there with its JSON type ("entry_type",
    // "modified_time" and "size" integers, "name" text); throws
    // std::runtime_error naming the key otherwise. map comes from StrictJson.
    // A well-formed entry that cannot be used here (a name that is empty,
    // names a folder level or holds a separator; a negative size) throws
    // Refused.
    static Entry fromJson(const QVariant& value);

    struct Refused : std::runtime_error {
        Refused(const std::string& why, QString name) :
            std::runtime_error(why), name(std::move(name)) { }
        QString name;
    };
};

using EntryPtr = std::shared_ptr<Entry>;
