#pragma once

#include <QString>
#include <QUrl>

// The client's own settings that name its servers: the preferences entries
// "account-api-server" and "config-server", the core's option "api-server"
// and its local option "access_token" (the API-server user). The demo
// points them at the stand-in servers before the client starts, and takes
// them back when it runs without them.
class ClientSettings {
public:
    // preferencesPath: the UI's preferences file; coreStateDir: the stand-in
    // core's state folder.
    ClientSettings(QString preferencesPath, QString coreStateDir);

    static QString defaultPreferencesPath();
    static QString defaultCoreStateDir();

    // Points every server setting at base and signs the API-server user in
    // with token. False, with error, when a file cannot be written.
    bool point(const QUrl& base, const QString& token, QString* error) const;
    // Removes the settings that point at a loopback server, and the token
    // when it is the stand-in's. The client then uses its own defaults.
    bool forget(const QString& token, QString* error) const;

private:
    QString preferencesPath_;
    QString coreStateDir_;
};
