#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The item names of a zip archive as the bytes stored in its central
// directory. The archive library hands names over already decoded, and a
// byte that is not valid in that decoding is dropped there without a word;
// reading the bytes here lets the updater refuse such a name instead of
// writing a file under another name.
class ZipEntryNames {
public:
    // false with the reason when no central directory could be read. Reads
    // at most the directory the archive's end record announces, and that
    // only when it lies inside the file.
    static bool read(const QString& archivePath, QList<QByteArray>* names, QString* error);
    // The first name that is not valid UTF-8, written with its odd bytes
    // as \xNN; empty when all are.
    static QString firstNotUtf8(const QList<QByteArray>& names);
};
