/*
 * Works on paths as text only, without touching the file system. Each function first measures the
 * root with rootLength, so the root is never split, trimmed or stepped over, and then walks the
 * separators by the given side's rules.
 */
#include "path_util.h"

bool PathUtil::isSeparator(QChar c, bool isWindows)
{
    return c == QLatin1Char('/') || (isWindows && c == QLatin1Char('\\'));
}

bool PathUtil::localIsWindows()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

int PathUtil::rootLength(const QString& path, bool isWindows)
{
    if (path.isEmpty())
        return 0;
    if (!isWindows)
        return path.startsWith(QLatin1Char('/')) ? 1 : 0;
    // \\server\share\ : the server and share names belong to the root.
    if (path.size() >= 2 && isSeparator(path[0], true) && isSeparator(path[1], true)) {
        int i = 2;
        for (int part = 0; part < 2; ++part) {
            while (i < path.size() && !isSeparator(path[i], true))
                ++i;
            if (i < path.size())
                ++i;
        }
        return i;
    }
    if (isSeparator(path[0], true))
        return 1;
    // Only ASCII letters form a drive. "C:" without a separator is a root of 2, so "C:a" keeps
    // "C:" as its parent.
    if (path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 128 && path[1] == QLatin1Char(':'))
        return (path.size() >= 3 && isSeparator(path[2], true)) ? 3 : 2;
    return 0;
}

QString PathUtil::join(const QString& folder, const QString& name, bool isWindows)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    if (isSeparator(folder.back(), isWindows))
        return folder + name;
    return folder + (isWindows ? QLatin1Char('\\') : QLatin1Char('/')) + name;
}

QStringList PathUtil::split(const QString& path, bool isWindows)
{
    QStringList parts;
    const int root = rootLength(path, isWindows);
    if (root > 0)
        parts << path.left(root);
    QString current;
    for (int i = root; i < path.size(); ++i) {
        // Runs of separators yield no empty parts: "C:\a\\b" splits into "C:\", "a", "b".
        if (isSeparator(path[i], isWindows)) {
            if (!current.isEmpty())
                parts << current;
            current.clear();
        } else {
            current += path[i];
        }
    }
    if (!current.isEmpty())
        parts << current;
    return parts;
}

QString PathUtil::dirname(const QString& path, bool isWindows)
{
    const int root = rootLength(path, isWindows);
    int end = path.size();
    // Trailing separators are trimmed first, so "/a/b/" is read as "/a/b". If only the root
    // remains, the root itself is the result.
    while (end > root && isSeparator(path[end - 1], isWindows))
        --end;
    if (end <= root)
        return root > 0 ? path.left(root) : QStringLiteral(".");
    int i = end;
    while (i > root && !isSeparator(path[i - 1], isWindows))
        --i;
    if (i == 0)
        return QStringLiteral(".");
    // Separators before the last name go too, down to the root.
    int cut = i;
    // Example: for "/a//b", i stops at 4 and cut steps back to 2, so the parent is "/a" rather
    // than "/a/".
    while (cut > root && isSeparator(path[cut - 1], isWindows))
        --cut;
    return path.left(cut);
}

QString PathUtil::basename(const QString& path, bool isWindows)
{
    const int root = rootLength(path, isWindows);
    int end = path.size();
    while (end > root && isSeparator(path[end - 1], isWindows))
        --end;
    if (end <= root)
        return path.left(root);
    int i = end;
    while (i > root && !isSeparator(path[i - 1], isWindows))
        --i;
    return path.mid(i, end - i);
}
