#pragma once

#include <QString>
#include <QStringList>

// Joins and splits the paths of one side by that side's rules: Windows
// (writes "\", reads "\" and "/", drive letters and \\server\share form
// roots) or POSIX ("/"). The remote side may use either; the local side is
// always taken in the rules of this computer's platform.
class PathUtil {
public:
    // folder and name with the style's separator between them, unless
    // folder is empty or already ends with a separator.
    static QString join(const QString& folder, const QString& name, bool isWindows);
    // The parent folder; a root is its own parent, a bare name gives ".".
    static QString dirname(const QString& path, bool isWindows);
    // The root (when the path has one) followed by each name.
    static QStringList split(const QString& path, bool isWindows);
    // The last name of the path, trailing separators ignored.
    static QString basename(const QString& path, bool isWindows);
    // The length of the path's root: 3 for "C:\", 1 for "/", 0 for none.
    static int rootLength(const QString& path, bool isWindows);
    static bool isSeparator(QChar c, bool isWindows);
    // This computer's rules.
    static bool localIsWindows();
};
