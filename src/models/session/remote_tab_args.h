#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>

// What opens one tab of a remote-desktop window: the peer and how to reach
// it, or the session of another window that this tab takes over.
struct RemoteTabArgs {
    QString id;
    std::optional<QString> password;
    std::optional<QString> switchUuid;
    std::optional<bool> forceRelay;
    // A session already open in the core (taken over from another window).
    std::optional<QUuid> sessionId;
    // The window that showed that session until now.
    std::optional<int> tabWindowId;

    // The window's launch arguments; none without a peer ID. A "session_id"
    // that is no UUID counts as absent: the tab then opens a fresh session
    // instead of taking over one it cannot name.
    static std::optional<RemoteTabArgs> fromLaunch(const QVariantMap& arguments);
    // The JSON text of "new_remote_desktop". Throws std::invalid_argument
    // when it is no JSON object, names no peer ID text, or carries a
    // "session_id" that is no UUID.
    static RemoteTabArgs fromCall(const QString& json);
    // The object with the password's value left out, for debug output.
    static QString redacted(const QString& json);
};
