/*
 * Keeps the hash of a password that opened a connection with its peer and announces it to the main
 * windows. handleControl filters control messages and hands a matching one to syncPeerPassword,
 * which hashes with passwordHash, writes the peer record, then posts the event.
 */
#include "sim_address_book.h"

#include "core.h"

#include <QCryptographicHash>

QString SimAddressBook::passwordHash(const QString& id, const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash((password + id).toUtf8(), QCryptographicHash::Sha256).toHex());
}

int SimAddressBook::syncPeerPassword(Core& core, const QString& id, const QString& password)
{
    const QString hash = passwordHash(id, password);
    // Only the "hash" field is replaced: the peer's other fields stay, and a peer with no record
    // gets one holding just the hash.
    core.store(Core::StoreId::Peers).update([&](QJsonObject& data) {
        QJsonObject peer = data.value(id).toObject();
        peer.insert(QStringLiteral("hash"), hash);
        data.insert(id, peer);
    });
    return core.postGlobalEvent({{QStringLiteral("name"), QStringLiteral("sync_peer_password_to_ab")},
                                 {QStringLiteral("id"), id},
                                 {QStringLiteral("password"), hash}},
                                QStringLiteral("main"));
}

bool SimAddressBook::handleControl(Core& core, const QJsonObject& message)
{
    if (message.value(QStringLiteral("sim")).toString() != QLatin1String("sync_peer_password"))
        return false;
    const QString id = message.value(QStringLiteral("id")).toString();
    if (!id.isEmpty())
        syncPeerPassword(core, id, message.value(QStringLiteral("password")).toString());
    return true;
}
