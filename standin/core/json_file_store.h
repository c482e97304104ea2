#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <mutex>

// One JSON object kept in a file that several processes share. Reads see
// another process's writes (the file is re-read when it changed on disk);
// a write re-reads under a lock file, applies the change and replaces the
// file atomically, readable and writable by its owner only.
class JsonFileStore {
public:
    explicit JsonFileStore(QString path);

    QJsonObject read();
    // Applies `change` to the current content and writes it; returns false
    // (and keeps the old content) when the file cannot be written.
    bool update(const std::function<void(QJsonObject& data)>& change);

    // The object's values as texts, for the flat option stores.
    QString text(const QString& key);
    bool setText(const QString& key, const QString& value);

    const QString& path() const { return path_; }

private:
    struct Stamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampOnDisk() const;
    void reloadIfChanged();
    bool write(const QJsonObject& data);

    QString path_;
    QJsonObject data_;
    Stamp stamp_;
    bool loaded_ = false;
    std::recursive_mutex mutex_;
};
