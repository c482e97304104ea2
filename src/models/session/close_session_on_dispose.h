#pragma once

#include <QMap>
#include <QString>

// Per peer ID, whether its remote page closes the core session when it is
// disposed; an entry false means the session moved to another window. A
// missing entry means true. One per window, in the instance's registry.
class CloseSessionOnDispose {
public:
    void keepOpen(const QString& peerId) { entries_.insert(peerId, false); }
    // Removes the peer's entry and answers it (true when there was none).
    bool take(const QString& peerId)
    {
        if (!entries_.contains(peerId))
            return true;
        return entries_.take(peerId);
    }
    bool contains(const QString& peerId) const { return entries_.contains(peerId); }

private:
    QMap<QString, bool> entries_;
};
