#pragma once

#include <QJsonObject>
#include <QString>

class Core;

// What the simulated peers were asked to do (lock, restart, display
// switches, recordings), one file per peer in the state folder,
// "sim_peer_" + ID + ".json", so that tests in other processes can read
// it. Call with the core's lock held.
void recordPeerEvent(Core& core, const QString& peerId, QJsonObject entry);
