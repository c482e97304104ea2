#pragma once

#include <QJsonObject>
#include <QString>

class Core;

// What the core does for the address book on its own: once a password
// opened a connection, it keeps the password's hash with the peer and tells
// the main window, whose address book takes the hash into its record of the
// peer ("sync_peer_password_to_ab"). Driven by the control message
// {"sim": "sync_peer_password", "id": ..., "password": ...} on the instance
// bus, or by tessaro_test_sync_peer_password.
class SimAddressBook {
public:
    // The hash kept for a password: lower-case hex SHA-256 of the password
    // followed by the peer's ID, so that equal passwords of two peers differ.
    static QString passwordHash(const QString& id, const QString& password);

    // Keeps the hash as the peer's stored hash (the recent-peer records
    // carry it from now on) and posts the event with it to the main
    // instances; how many global streams got it.
    static int syncPeerPassword(Core& core, const QString& id, const QString& password);

    // A "sync_peer_password" control message is handled here; false for
    // any other.
    static bool handleControl(Core& core, const QJsonObject& message);
};
