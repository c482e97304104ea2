#pragma once

#include "observable.h"
#include "peer.h"

#include <QString>
#include <QVariantMap>

#include <vector>

// The users and devices of the API-server user's group. Nothing fills it
// yet; signing out resets it.
class GroupModel {
public:
    rx::Observable<QString> groupName;
    rx::Observable<QString> groupId;
    // The users as the server describes them, until the user model has a
    // record of its own for them.
    rx::Observable<std::vector<QVariantMap>> users;
    rx::Observable<std::vector<Peer>> peers;

    // Empties the texts and both lists.
    void reset();
};
