#pragma once

#include <QString>
#include <QVariant>

// The key-value preferences store of the UI ("app_first_launch_key",
// "onlineDate", the account token and profile): one JSON file per user,
// written atomically and readable by this user only.
class PreferencesStore {
public:
    // The store at path; the default one lives in the user's config folder.
    explicit PreferencesStore(QString path);
    static PreferencesStore& instance();
    static QString defaultPath();

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // Missing or not a boolean: fallback.
    bool getBool(const QString& key, bool fallback) const;
    // Throws std::runtime_error when the store cannot be written.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    const QString& path() const { return path_; }

private:
    QVariantMap load() const;
    void save(const QVariantMap& values);

    QString path_;
};
