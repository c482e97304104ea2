#pragma once

#include <QString>

#include <optional>

// Turns a path stored in an archive into a relative path that stays inside
// the folder it is extracted to, or refuses it: no absolute path, drive or
// UNC prefix, no ".." component and no NUL. Both "/" and "\" separate.
class ArchiveItemPath {
public:
    static std::optional<QString> relativePath(const QString& itemPath);
    // folder + "/" + relative, and only when it resolves inside folder.
    static std::optional<QString> targetIn(const QString& folder, const QString& itemPath);
};
