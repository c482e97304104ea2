#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The events needed to rebuild a session's state in another window when
// its tab moves there: the last peer info, the cursor pictures, the current
// cursor and the connection type. Each field is also its JSON key.
class CachedPeerData {
public:
    QJsonObject updatePrivacyMode; // always empty here
    QJsonObject peerInfo;
    // The last "cursor_data" per cursor id, in the order each id first
    // came: the picture of an id that the peer sends again replaces the
    // older one, so a long session's record stays bounded.
    QJsonArray cursorDataList;
    QJsonObject lastCursorId;
    bool secure = false;
    bool direct = false;

    // Keeps `event` as the picture of its cursor id.
    void addCursorData(const QJsonObject& event);

    // One JSON object with the six keys in the order above.
    QString toString() const;
    // None, after "Failed to parse CachedPeerData: " and the error on the
    // debug output, when `text` is not such an object.
    static std::optional<CachedPeerData> fromString(const QString& text);
};
