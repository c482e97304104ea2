/*
 * Keeps preferences as one JSON object in a file that each call reads or rewrites whole, with
 * nothing cached. setValue and remove load the map, change it and save it back. instance is a
 * function-local static, built on first use.
 */
#include "preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

PreferencesStore::PreferencesStore(QString path) :
    path_(std::move(path))
{
}

QString PreferencesStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vantiro/preferences.json");
}

PreferencesStore& PreferencesStore::instance()
{
    static PreferencesStore store(defaultPath());
    return store;
}

QVariantMap PreferencesStore::load() const
{
    QFile f(path_);
    // A missing or unreadable file reads as an empty store, and so does malformed JSON; the next
    // save then writes only the new map.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().toVariantMap();
}

void PreferencesStore::save(const QVariantMap& values)
{
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        throw std::runtime_error("cannot create the preferences folder");
    // The folder is set to owner read, write and enter only before the file goes in.
    QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path_).toStdString());
    // The temporary file gets owner read and write only before any data is written to it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson());
    if (!f.commit())
        throw std::runtime_error(("cannot write " + path_).toStdString());
}

QVariant PreferencesStore::value(const QString& key) const
{
    return load().value(key);
}

bool PreferencesStore::contains(const QString& key) const
{
    return load().contains(key);
}

bool PreferencesStore::getBool(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    // Only a stored JSON true or false counts; the text "true" or the number 1 gives the fallback.
    return v.userType() == QMetaType::Bool ? v.toBool() : fallback;
}

void PreferencesStore::setValue(const QString& key, const QVariant& value)
{
    QVariantMap values = load();
    values.insert(key, value);
    save(values);
}

void PreferencesStore::remove(const QString& key)
{
    QVariantMap values = load();
    // Nothing is written when the key was absent.
    if (values.remove(key))
        save(values);
}
