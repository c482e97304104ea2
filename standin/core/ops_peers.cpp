// Recent peers, favourites and the address-book cache.
#include "core.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using S = Core::StoreId;

QString compact(const QJsonValue& v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QJsonObject peerRecord(Core& core, const QString& id)
{
    const QJsonObject peer = core.store(S::Peers).read().value(id).toObject();
    const QJsonObject info = peer.value(QStringLiteral("info")).toObject();
    const QJsonObject options = peer.value(QStringLiteral("options")).toObject();
    return QJsonObject {{QStringLiteral("id"), id},
                        {QStringLiteral("hash"), peer.value(QStringLiteral("hash")).toString()},
                        {QStringLiteral("username"), info.value(QStringLiteral("username")).toString()},
                        {QStringLiteral("hostname"), info.value(QStringLiteral("hostname")).toString()},
                        {QStringLiteral("platform"), info.value(QStringLiteral("platform")).toString()},
                        {QStringLiteral("alias"), options.value(QStringLiteral("alias")).toString()}};
}

QStringList recentIds(Core& core)
{
    QStringList ids;
    for (const QJsonValue& v : core.store(S::Recent).read().value(QStringLiteral("recent")).toArray())
        ids.append(v.toString());
    return ids;
}

QJsonArray recentRecords(Core& core, const QStringList& only)
{
    QJsonArray out;
    for (const QString& id : recentIds(core)) {
        if (only.isEmpty() || only.contains(id))
            out.append(peerRecord(core, id));
    }
    return out;
}

} // namespace

// Also used by the session family when a session is added.
void rememberRecentPeer(Core& core, const QString& id)
{
    core.store(S::Recent).update([&](QJsonObject& data) {
        QJsonArray recent = data.value(QStringLiteral("recent")).toArray();
        for (int i = recent.size() - 1; i >= 0; --i) {
            if (recent.at(i).toString() == id)
                recent.removeAt(i);
        }
        recent.prepend(id);
        data.insert(QStringLiteral("recent"), recent);
        data.insert(QStringLiteral("last_remote_id"), id);
        QJsonArray fresh = data.value(QStringLiteral("new_stored")).toArray();
        if (!fresh.contains(id))
            fresh.append(id);
        data.insert(QStringLiteral("new_stored"), fresh);
    });
}

QString peerOption(Core& core, const QString& id, const char* group, const QString& key)
{
    return core.store(S::Peers).read().value(id).toObject().value(QLatin1String(group)).toObject().value(key).toString();
}

bool setPeerOption(Core& core, const QString& id, const char* group, const QString& key, const QString& value)
{
    return core.store(S::Peers).update([&](QJsonObject& data) {
        QJsonObject peer = data.value(id).toObject();
        QJsonObject options = peer.value(QLatin1String(group)).toObject();
        if (value.isEmpty())
            options.remove(key);
        else
            options.insert(key, value);
        peer.insert(QLatin1String(group), options);
        data.insert(id, peer);
    });
}

// A recent device as a test describes it: {"id", "username", "hostname",
// "platform", "alias", "hash", "online"}; it becomes the newest recent
// peer. "online" (true or false) stands for what the real core would learn
// from the rendezvous server; without it the device is not reported.
void seedRecentPeer(Core& core, const QJsonObject& seed)
{
    const QString id = seed.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return;
    core.store(S::Peers).update([&](QJsonObject& data) {
        QJsonObject peer = data.value(id).toObject();
        QJsonObject info = peer.value(QStringLiteral("info")).toObject();
        for (const char* key : {"username", "hostname", "platform"}) {
            if (seed.contains(QLatin1String(key)))
                info.insert(QLatin1String(key), seed.value(QLatin1String(key)).toString());
        }
        peer.insert(QStringLiteral("info"), info);
        if (seed.contains(QStringLiteral("alias"))) {
            QJsonObject options = peer.value(QStringLiteral("options")).toObject();
            options.insert(QStringLiteral("alias"), seed.value(QStringLiteral("alias")).toString());
            peer.insert(QStringLiteral("options"), options);
        }
        if (seed.contains(QStringLiteral("hash")))
            peer.insert(QStringLiteral("hash"), seed.value(QStringLiteral("hash")).toString());
        if (seed.value(QStringLiteral("online")).isBool())
            peer.insert(QStringLiteral("online"), seed.value(QStringLiteral("online")).toBool());
        else
            peer.remove(QStringLiteral("online"));
        data.insert(id, peer);
    });
    rememberRecentPeer(core, id);
}

void registerPeerOps(OpRegistry& r)
{
    r.add("main_get_peer_option", [](Core& c, const Call& k) { return CoreValue(peerOption(c, k.text(0), "options", k.text(1))); });
    r.add("main_get_peer_option_sync",
          [](Core& c, const Call& k) { return CoreValue(peerOption(c, k.text(0), "options", k.text(1))); });
    r.add("main_get_peer_ui_option_sync",
          [](Core& c, const Call& k) { return CoreValue(peerOption(c, k.text(0), "ui", k.text(1))); });
    r.add("main_set_peer_ui_option_sync", [](Core& c, const Call& k) {
        if (!setPeerOption(c, k.text(0), "ui", k.text(1), k.text(2)))
            throw CoreFailure {QStringLiteral("STORE"), QStringLiteral("cannot write the peer store")};
        return CoreValue();
    });
    r.add("main_set_peer_alias", [](Core& c, const Call& k) {
        setPeerOption(c, k.text(0), "options", QStringLiteral("alias"), k.text(1));
        return CoreValue();
    });

    r.add("main_load_recent_peers", [](Core& c, const Call&) {
        c.postGlobalEvent(QJsonObject {{QStringLiteral("name"), QStringLiteral("load_recent_peers")},
                                       {QStringLiteral("peers"), compact(recentRecords(c, {}))}});
        // The real core answers online queries on its own; here a peer's
        // stored "online" flag (true or false) stands for that answer, and
        // peers without one are not reported.
        QStringList onlines, offlines;
        const QJsonObject peers = c.store(S::Peers).read();
        for (const QString& id : recentIds(c)) {
            const QJsonValue online = peers.value(id).toObject().value(QStringLiteral("online"));
            if (online.isBool())
                (online.toBool() ? onlines : offlines).append(id);
        }
        if (!onlines.isEmpty() || !offlines.isEmpty())
            c.postGlobalEvent(QJsonObject {{QStringLiteral("name"), QStringLiteral("callback_query_onlines")},
                                           {QStringLiteral("onlines"), onlines.join(QLatin1Char(','))},
                                           {QStringLiteral("offlines"), offlines.join(QLatin1Char(','))}});
        return CoreValue();
    });
    r.add("main_load_recent_peers_sync", [](Core& c, const Call&) {
        return CoreValue(compact(QJsonObject {{QStringLiteral("peers"), recentRecords(c, {})}}));
    });
    r.add("main_load_recent_peers_for_ab", [](Core& c, const Call& k) {
        QStringList only;
        for (const QJsonValue& v : QJsonDocument::fromJson(k.text(0).toUtf8()).array())
            only.append(v.toString());
        const QJsonArray records = recentRecords(c, only);
        return CoreValue(records.isEmpty() ? QString() : compact(records));
    });
    r.add("main_get_new_stored_peers", [](Core& c, const Call&) {
        QJsonArray fresh;
        c.store(S::Recent).update([&](QJsonObject& data) {
            fresh = data.value(QStringLiteral("new_stored")).toArray();
            data.remove(QStringLiteral("new_stored"));
        });
        return CoreValue(fresh.isEmpty() ? QString() : compact(fresh));
    });
    r.add("main_get_peer", [](Core& c, const Call& k) {
        QJsonObject peer = c.store(S::Peers).read().value(k.text(0)).toObject();
        if (!peer.contains(QStringLiteral("port_forwards")))
            peer.insert(QStringLiteral("port_forwards"), QJsonArray());
        return CoreValue(compact(peer));
    });
    r.add("main_remove_peer", [](Core& c, const Call& k) {
        const QString id = k.text(0);
        c.store(S::Peers).update([&](QJsonObject& data) { data.remove(id); });
        c.store(S::Recent).update([&](QJsonObject& data) {
            QJsonArray recent = data.value(QStringLiteral("recent")).toArray();
            for (int i = recent.size() - 1; i >= 0; --i) {
                if (recent.at(i).toString() == id)
                    recent.removeAt(i);
            }
            data.insert(QStringLiteral("recent"), recent);
        });
        return CoreValue();
    });
    r.add("main_get_fav", [](Core& c, const Call&) {
        QStringList favs;
        for (const QJsonValue& v : c.store(S::Recent).read().value(QStringLiteral("fav")).toArray())
            favs.append(v.toString());
        return CoreValue::list(favs);
    });
    r.add("main_store_fav", [](Core& c, const Call& k) {
        c.store(S::Recent).update([&](QJsonObject& data) { data.insert(QStringLiteral("fav"), QJsonArray::fromStringList(k.list(0))); });
        return CoreValue();
    });
    r.add("main_get_last_remote_id",
          [](Core& c, const Call&) { return CoreValue(c.store(S::Recent).read().value(QStringLiteral("last_remote_id")).toString()); });
    r.add("main_handle_relay_id", [](Core&, const Call& k) {
        // A trailing "/r" asks for the relay.
        QString id = k.text(0);
        if (id.endsWith(QLatin1String("/r")))
            id.chop(2);
        return CoreValue(id);
    });
    r.add("main_save_ab", [](Core& c, const Call& k) {
        c.store(S::AddressBook).setText(QStringLiteral("ab"), k.text(0));
        return CoreValue();
    });
    r.add("main_load_ab", [](Core& c, const Call&) { return CoreValue(c.store(S::AddressBook).text(QStringLiteral("ab"))); });
    r.add("main_clear_ab", [](Core& c, const Call&) {
        c.store(S::AddressBook).setText(QStringLiteral("ab"), {});
        return CoreValue();
    });
}
