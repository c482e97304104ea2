/*
 * Keeps one JSON object cached with a stamp of its file (inode, size, modification time in
 * nanoseconds) and parses the file again only when that stamp changes. read does this under an
 * in-process mutex. update also holds a lock file shared by all processes, forces a fresh read,
 * applies the change and replaces the file through QSaveFile, then caches the new content and
 * stamp. The inode is part of the stamp because each replacement makes a new file, even when size
 * and time match; outside Unix the inode stays 0 and the time has millisecond precision.
 */
#include "json_file_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

JsonFileStore::JsonFileStore(QString path) :
    path_(std::move(path)) { }

JsonFileStore::Stamp JsonFileStore::stampOnDisk() const
{
    Stamp s;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#else
    const QFileInfo fi(path_);
    if (!fi.exists())
        return s;
    s.exists = true;
    s.size = fi.size();
    s.mtimeNs = fi.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return s;
}

void JsonFileStore::reloadIfChanged()
{
    const Stamp now = stampOnDisk();
    // A missing file has a default stamp too, so it stays unread until it appears.
    if (loaded_ && now == stamp_)
        return;
    loaded_ = true;
    stamp_ = now;
    data_ = QJsonObject();
    // A missing, unreadable or non-object file reads as an empty object; its stamp is kept, so it
    // is not read again until it changes.
    if (!now.exists)
        return;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (doc.isObject())
        data_ = doc.object();
}

QJsonObject JsonFileStore::read()
{
    std::lock_guard lock(mutex_);
    reloadIfChanged();
    return data_;
}

bool JsonFileStore::write(const QJsonObject& data)
{
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before the first byte is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(data).toJson(QJsonDocument::Compact));
    return f.commit();
}

bool JsonFileStore::update(const std::function<void(QJsonObject& data)>& change)
{
    std::lock_guard lock(mutex_);
    // Serialises writers of all processes, so no write is lost to another
    // that started from older content.
    QLockFile fileLock(path_ + QStringLiteral(".lock"));
    // A lock file older than ten seconds is taken as left by a dead process and taken over; lock()
    // otherwise waits for it.
    fileLock.setStaleLockTime(10000);
    if (!fileLock.lock())
        return false;
    // The re-read under the lock file is forced, so a change of another process that left the
    // stamp equal is not missed.
    loaded_ = false;
    reloadIfChanged();
    QJsonObject data = data_;
    change(data);
    // On failure data_ holds the re-read content, not the change.
    if (!write(data))
        return false;
    data_ = data;
    stamp_ = stampOnDisk();
    return true;
}

QString JsonFileStore::text(const QString& key)
{
    // A missing or non-string value reads as an empty text.
    return read().value(key).toString();
}

bool JsonFileStore::setText(const QString& key, const QString& value)
{
    return update([&](QJsonObject& data) {
        // An empty value removes the option, so unset and empty read alike.
        if (value.isEmpty())
            data.remove(key);
        else
            data.insert(key, value);
    });
}
