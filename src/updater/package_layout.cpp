#include "package_layout.h"

#include "archive_item_path.h"

#include <QFile>

#include <algorithm>
#include <climits>

namespace {

// What one name and one whole path may hold, in the units the system
// counts: bytes of the file-name encoding on POSIX, UTF-16 units on Windows
// (where long paths are allowed up to the wide API's bound).
#ifdef Q_OS_WIN
constexpr int kMaxName = 255;
constexpr int kMaxPath = 32000;
QString units(const QString& path)
{
    return path;
}
#else
constexpr int kMaxName = NAME_MAX;
constexpr int kMaxPath = PATH_MAX - 1; // without the closing zero
QByteArray units(const QString& path)
{
    return QFile::encodeName(path);
}
#endif

struct Entry {
    QString key; // the relative path with its separators as the lowest character
    bool isDir;
    int index; // in the package
};

} // namespace

std::optional<PackageLayout::Problem> PackageLayout::check(const QVector<BitArchiveItem>& items,
                                                           const QStringList& folders, Qt::CaseSensitivity names)
{
    QString longestFolder;
    int base = 0;
    for (const QString& folder : folders) {
        const int size = int(units(folder).size()) + 1;
        if (size > base) {
            base = size;
            longestFolder = folder;
        }
    }
    QVector<Entry> entries;
    entries.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const auto relative = ArchiveItemPath::relativePath(items.at(i).path);
        if (!relative)
            continue;
        const auto encoded = units(*relative);
        int depth = 1;
        int nameStart = 0;
        for (int at = 0; at <= encoded.size(); ++at) {
            if (at < encoded.size() && encoded.at(at) != '/')
                continue;
            if (at - nameStart > kMaxName)
                return Problem {UpdateFailureCause::NameTooLong, *relative,
                                QStringLiteral("Item name longer than %1 units: %2").arg(kMaxName).arg(*relative)};
            nameStart = at + 1;
            if (at < encoded.size())
                ++depth;
        }
        if (depth > kMaxDepth || base + encoded.size() > kMaxPath)
            return Problem {UpdateFailureCause::PathTooLong, *relative,
                            QStringLiteral("Item path of %1 levels and %2 units, in %3 (at most %4 levels and %5 units): %6")
                                .arg(depth)
                                .arg(encoded.size())
                                .arg(longestFolder)
                                .arg(kMaxDepth)
                                .arg(kMaxPath)
                                .arg(*relative)};
        QString key = names == Qt::CaseInsensitive ? relative->toCaseFolded() : *relative;
        key.replace(QLatin1Char('/'), QChar(0)); // never in a name (ArchiveItemPath)
        entries.push_back({key, items.at(i).isDir, i});
    }
    // With the separator lowest, a name is followed by its own items first:
    // "x", "x/a", "x-y", not "x", "x-y", "x/a". So a name that is a file
    // and a folder shows next to itself.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.isDir < b.isDir;
    });
    for (int i = 0; i + 1 < entries.size(); ++i) {
        const Entry& here = entries.at(i);
        if (here.isDir)
            continue;
        // The last of the files of this name, then what follows it.
        int next = i + 1;
        while (next < entries.size() && entries.at(next).key == here.key && !entries.at(next).isDir)
            ++next;
        if (next < entries.size()) {
            const Entry& after = entries.at(next);
            if (after.key == here.key
                || (after.key.size() > here.key.size() && after.key.startsWith(here.key) && after.key.at(here.key.size()) == QChar(0))) {
                const QString item = *ArchiveItemPath::relativePath(items.at(here.index).path);
                return Problem {UpdateFailureCause::NameClash, item,
                                QStringLiteral("Item named both as a file and as a folder: ") + item};
            }
        }
        i = next - 1;
    }
    return std::nullopt;
}
