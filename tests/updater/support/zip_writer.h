#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes small stored (uncompressed) zip archives with exactly the names,
// modes and bytes a test asks for, hostile ones included.
class ZipWriter {
public:
    struct Entry {
        QByteArray name; // raw name bytes as stored
        QByteArray data;
        quint32 unixMode = 0100644; // S_IFLNK | 0777 for a link, S_IFDIR for a folder
    };

    void addFile(const QByteArray& name, const QByteArray& data, quint32 mode = 0100644);
    void addDir(const QByteArray& name);
    void addSymlink(const QByteArray& name, const QByteArray& target);
    QByteArray bytes() const;
    bool write(const QString& path) const;

private:
    QVector<Entry> entries_;
};
