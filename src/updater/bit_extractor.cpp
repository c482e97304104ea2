/*
 * Checks the chosen archive indices and turns them into a plan of targets for the archive reader.
 * Out-of-range indices, link items and paths that ArchiveItemPath cannot place inside outFolder
 * all throw before anything is written. Existing files are skipped or refused according to the
 * overwrite mode. The extractor's callbacks are passed to the reader unchanged.
 */
#include "bit_extractor.h"

#include "archive_item_path.h"
#include "bit_exception.h"

#include <QFileInfo>

BitExtractor::BitExtractor(const BitLibrary& library) :
    library_(library) { }

ExtractedContents BitExtractor::extract(BitArchiveReader& archive, const std::vector<std::uint32_t>& indices,
                                        const QString& outFolder)
{
    if (indices.empty())
        throw BitException("Cannot extract items: No indices specified.");
    const auto& items = archive.items();
    QHash<std::uint32_t, ExtractCallback::Target> plan;
    for (const std::uint32_t index : indices) {
        if (index >= std::uint32_t(items.size()))
            throw BitException("Cannot extract items: Invalid index " + std::to_string(index));
        const BitArchiveItem& item = items.at(int(index));
        if (item.isSymLink)
            throw BitException(QStringLiteral("Refusing link in archive: ") + item.path, BitException::Kind::Refused);
        const auto target = ArchiveItemPath::targetIn(outFolder, item.path);
        if (!target)
            throw BitException(QStringLiteral("Refusing unsafe path in archive: ") + item.path, BitException::Kind::Refused);
        // Folder items bypass the existence check, so an existing folder is still planned.
        if (overwrite_ != OverwriteMode::Overwrite && !item.isDir && QFileInfo::exists(*target)) {
            if (overwrite_ == OverwriteMode::Skip)
                continue;
            throw BitException(QStringLiteral("File exists: ") + *target);
        }
        plan.insert(index, {*target, *ArchiveItemPath::relativePath(item.path), item.isDir, item.unixMode});
    }
    // This is also reached when every index was skipped, e.g. two indices in Skip mode whose files
    // are both already on disk.
    if (plan.isEmpty())
        throw BitException("Cannot extract items: No indices specified.");
    return archive.extract(outFolder, plan, progress_, total_, file_);
}
