#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// What an extraction wrote into its folder, recorded while writing, so the
// checks after it need not walk the folder or reopen every file.
struct ExtractedContents {
    struct File {
        QString relative;
        bool executable = false; // created with execute bits
        QByteArray head; // the first bytes written (up to kHeadSize)
    };
    static constexpr int kHeadSize = 4;

    QVector<File> files; // sorted by relative path
    QStringList folders; // folder items of the archive, relative

    QStringList filePaths() const
    {
        QStringList out;
        out.reserve(files.size());
        for (const File& f : files)
            out << f.relative;
        return out;
    }
};
