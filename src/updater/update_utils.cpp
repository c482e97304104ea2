/*
 * Path, size and name helpers that work on text alone, except listFiles and ensureDir, which ask
 * the file system; fileNameOf and dirNameOf take either slash.
 */
#include "update_utils.h"

#include <QDir>
#include <QFileInfo>

QString formatSize(qint64 bytes)
{
    // Each threshold is strict: exactly 1073741824 bytes shows "1024.00MB", and anything of 1024
    // bytes or less, zero and negative sizes too, shows "0KB".
    if (bytes > 1073741824)
        return QStringLiteral("%1GB").arg(QString::number(double(bytes) / 1073741824.0, 'f', 2));
    if (bytes > 1048576)
        return QStringLiteral("%1MB").arg(QString::number(double(bytes) / 1048576.0, 'f', 2));
    if (bytes > 1024)
        return QStringLiteral("%1KB").arg(QString::number(double(bytes) / 1024.0, 'f', 2));
    return QStringLiteral("0KB");
}

QString fileNameOf(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With no slash lastIndexOf gives -1, so mid(0) returns the whole text; a trailing slash gives
    // an empty name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString dirNameOf(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    // For example "a\\b\\c.txt" gives "a/b", always with forward slashes.
    return slash < 0 ? QString() : p.left(slash);
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList listFiles(const QString& folder, const QStringList& patterns)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(patterns, QDir::AllEntries | QDir::NoDotAndDotDot))
        out << info.absoluteFilePath();
    return out;
}

bool ensureDir(const QString& folder)
{
    return QDir(folder).exists() || QDir().mkpath(folder);
}

bool isValidFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    static const QString forbidden = QStringLiteral("\\\"/:*?<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return false;
    }
    return true;
}
