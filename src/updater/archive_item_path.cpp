/*
 * Validates archive entry paths: relativePath normalizes a path and refuses unsafe forms, and
 * targetIn joins the result to a folder and checks that it still lies inside.
 */
#include "archive_item_path.h"

#include <QDir>
#include <QStringList>

std::optional<QString> ArchiveItemPath::relativePath(const QString& itemPath)
{
    if (itemPath.isEmpty() || itemPath.contains(QChar(0)))
        return std::nullopt;
    if (itemPath.startsWith(QLatin1Char('/')) || itemPath.startsWith(QLatin1Char('\\')))
        return std::nullopt; // absolute, or a UNC or device prefix
    if (itemPath.size() >= 2 && itemPath.at(1) == QLatin1Char(':') && itemPath.at(0).isLetter())
        return std::nullopt; // drive
#ifdef Q_OS_WIN
    if (itemPath.contains(QLatin1Char(':')))
        return std::nullopt; // alternate data streams
#endif
    QStringList kept;
    const QStringList parts = QString(itemPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Empty and "." parts drop out, so "a//./b" gives "a/b"; a ".." anywhere refuses the whole
        // path.
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        kept << part;
    }
    // Paths that were only separators or dots, such as "./", are refused.
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char('/'));
}

std::optional<QString> ArchiveItemPath::targetIn(const QString& folder, const QString& itemPath)
{
    const auto relative = relativePath(itemPath);
    if (!relative)
        return std::nullopt;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + *relative);
    // The trailing slash refuses the root itself and siblings that share its prefix, such as
    // "/tmp/x2" for "/tmp/x".
    if (!target.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return target;
}
