#pragma once

#include "bit_archive_item.h"
#include "extract_callback.h"

#include <QString>
#include <QVector>

class BitLibrary;
namespace sz {
struct IInArchive;
}

// An open zip archive: lists its items and extracts chosen ones. Throws
// BitException when the archive cannot be opened or read.
class BitArchiveReader {
public:
    BitArchiveReader(const BitLibrary& library, const QString& archivePath, const QString& password = {});
    ~BitArchiveReader();
    BitArchiveReader(const BitArchiveReader&) = delete;
    BitArchiveReader& operator=(const BitArchiveReader&) = delete;

    const QVector<BitArchiveItem>& items() const { return items_; }
    QString archivePath() const { return path_; }

    // Hands the planned items to the library; throws on any failure.
    // Returns what was written into outFolder.
    ExtractedContents extract(const QString& outFolder, const QHash<std::uint32_t, ExtractCallback::Target>& plan,
                              ExtractCallback::ProgressCallback progress, ExtractCallback::TotalCallback total,
                              ExtractCallback::FileCallback file);

private:
    void readItems();

    const BitLibrary& library_;
    QString path_;
    sz::IInArchive* archive_ = nullptr;
    QVector<BitArchiveItem> items_;
};
