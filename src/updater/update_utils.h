#pragma once

#include <QString>
#include <QStringList>

// Small path and text helpers of the updater.
QString formatSize(qint64 bytes);
QString fileNameOf(const QString& path);
QString dirNameOf(const QString& path);
QString quoted(const QString& text);
QStringList listFiles(const QString& folder, const QStringList& patterns);
bool ensureDir(const QString& folder);
bool isValidFileName(const QString& name);
