/*
 * Reads registry-style strings from a JSON file that is reopened and parsed on every call, keeping
 * the RegistryValues rule: an unopenable key gives empty text, and a missing value gives none.
 */
#include "file_registry_values.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

FileRegistryValues::FileRegistryValues(QString path) :
    path_(std::move(path))
{
}

QString FileRegistryValues::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("vantiro/registry.json"));
}

std::optional<QString> FileRegistryValues::readString(const QString& key, const QString& name) const
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return QString(); // no file: no key can be opened
    // JSON that does not parse gives an empty object, so every key then reads as unopenable and
    // returns empty text.
    const QJsonObject keys = QJsonDocument::fromJson(f.readAll()).object();
    if (!keys.contains(key) || !keys.value(key).isObject())
        return QString();
    const QJsonValue v = keys.value(key).toObject().value(name);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}
