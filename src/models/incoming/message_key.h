#pragma once

#include <QHash>
#include <QString>

// The connection id of the controlling side's own conversation.
inline constexpr int clientModeID = -1;

// The key of one conversation: the other side's device and whether it is
// the controlling side's conversation. The connection id rides along but
// takes no part in equality or hashing, so a conversation keeps its
// identity when its device reconnects under a new connection id.
struct MessageKey {
    QString peerId;
    int connId = -2;

    bool isOut() const { return connId == clientModeID; }
    bool operator==(const MessageKey& o) const { return peerId == o.peerId && isOut() == o.isOut(); }
    bool operator!=(const MessageKey& o) const { return !(*this == o); }
};

inline size_t qHash(const MessageKey& k, size_t seed = 0)
{
    return qHash(k.peerId, uint(seed)) ^ (k.isOut() ? 0x9e3779b9u : 0u);
}
