#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// One remote device as this client remembers it, in the recent list and in
// the address book alike. A plain record: every field may be reassigned.
class Peer {
public:
    QString id;
    QString hash; // the password hash kept for the device; empty when none
    QString username;
    QString hostname;
    QString platform;
    QString alias; // the user's note name; empty when none
    QStringList tags;
    bool forceAlwaysRelay = false;
    QString rdpPort;
    QString rdpUsername;
    // Only in memory: no JSON form carries it.
    bool online = false;

    // A new record of the same device: every field but the online flag,
    // which starts false. Plain C++ copies keep the flag, so that lists can
    // be copied without losing what the core reported.
    Peer copy() const;

    // Missing or null texts read as empty, missing or null tags as none;
    // forceAlwaysRelay only from the text "true" (stored records write it as
    // text, so a JSON boolean is not taken). A member of another type than
    // expected throws std::runtime_error: the caller decides what that means.
    static Peer fromJson(const QJsonObject& json);

    // What a record keeps of its texts where they come in (the core's
    // records, the server's book, the cache): a line each, which every
    // real ID, host name (253 characters at most), user name and note name
    // fits, so that one of millions of characters is neither kept, nor
    // shown, nor stored again whole. A longer one keeps its first
    // kMaxOutsideLine units and the cut mark; a text cut once stays as it
    // is. The tags are left as they are.
    void cutTexts();

    // Every field but the online flag.
    bool equal(const Peer& other) const;
    bool operator==(const Peer& other) const { return equal(other); }

    // Compact JSON text with the members in the order the stored records and
    // the server use, which a QJsonObject would sort away. forceAlwaysRelay
    // is the text "true" or "false".
    QByteArray toJson() const;
    // The form the address book uploads and caches: the first seven members.
    QByteArray toAbUploadJson() const;

private:
    QByteArray write(bool full) const;
};
