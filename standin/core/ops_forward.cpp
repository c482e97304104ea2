// Port forwards of a port-forward session: the list kept in the peer's
// record under "port_forwards" ([local port, host, remote port] each) and
// the listeners that carry it, one SimTunnel per local port.
#include "core.h"
#include "sim_tunnel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

using S = Core::StoreId;

// Forwards belong to port-forward sessions; for any other session (or one
// this core was never given) the operations change nothing, as the other
// session operations do for what they do not apply to.
Core::Session* forwardSession(Core& core, const Call& k)
{
    Core::Session* s = core.session(k.sessionKey(0));
    return s && s->isPortForward ? s : nullptr;
}

QJsonArray storedForwards(Core& core, const QString& peerId)
{
    return core.store(S::Peers).read().value(peerId).toObject().value(QStringLiteral("port_forwards")).toArray();
}

// The peer's stored forwards without the one of `local`, then with `added`
// when given; read and written under the store's lock, so no other writer
// comes between. A store that cannot be written keeps its forwards (the
// listeners are the session's either way).
OpRegistry::Write storeForward(Core& core, const QString& peerId, int local, std::optional<QJsonArray> added)
{
    JsonFileStore* peers = &core.store(S::Peers);
    return [peers, peerId, local, added] {
        const bool stored = peers->update([&](QJsonObject& data) {
            QJsonObject peer = data.value(peerId).toObject();
            QJsonArray forwards = peer.value(QStringLiteral("port_forwards")).toArray();
            for (int i = forwards.size() - 1; i >= 0; --i) {
                if (forwards.at(i).toArray().at(0).toInt() == local)
                    forwards.removeAt(i);
            }
            if (added)
                forwards.append(*added);
            peer.insert(QStringLiteral("port_forwards"), forwards);
            data.insert(peerId, peer);
        });
        if (!stored)
            std::fprintf(stderr, "tessaro: the forwards of %s could not be stored\n", qPrintable(peerId));
    };
}

// Tells the session's page whether the forward of `local` listens, so that
// it never shows a forward as listening that is not.
void postForwardState(Core& core, const Core::Session& session, int local, const QString& reason)
{
    if (!session.streamPort)
        return;
    QJsonObject evt {{QStringLiteral("name"), QStringLiteral("port_forward_state")},
                     {QStringLiteral("local_port"), QString::number(local)},
                     {QStringLiteral("listening"), reason.isEmpty() ? QStringLiteral("true") : QStringLiteral("false")}};
    if (!reason.isEmpty())
        evt.insert(QStringLiteral("reason"), reason);
    core.postSuccess(session.streamPort, CoreValue(std::vector<CoreValue> {qint64(0), QString::fromUtf8(QJsonDocument(evt).toJson(QJsonDocument::Compact))}));
}

} // namespace

// A port-forward session that starts listens on the forwards its peer's
// record keeps; one whose port is taken meanwhile stays in the list, idle.
void startStoredForwards(Core& core, Core::Session& session)
{
    for (const QJsonValue& v : storedForwards(core, session.peerId)) {
        const QJsonArray f = v.toArray();
        const int local = f.at(0).toInt();
        if (f.size() != 3 || session.tunnels.contains(local))
            continue;
        try {
            session.tunnels.insert(local, std::make_shared<SimTunnel>(local, f.at(1).toString(), f.at(2).toInt()));
        } catch (const CoreFailure& e) {
            std::fprintf(stderr, "tessaro: stored forward of %d not started: %s\n", local, qPrintable(e.message));
            postForwardState(core, session, local, e.message);
        }
    }
}

void registerForwardOps(OpRegistry& r)
{
    // The listener changes at once; the peer's record is written before
    // the reply, off the caller's thread (3,000 stored forwards make a
    // record that takes a while to replace on disk).
    r.addDeferred("session_add_port_forward", [](Core& c, const Call& k) -> OpRegistry::Write {
        Core::Session* session = forwardSession(c, k);
        if (!session)
            return {};
        Core::Session& s = *session;
        const int local = int(k.number(1));
        const QString host = k.text(2);
        const int remote = int(k.number(3));
        if (s.tunnels.contains(local))
            throw CoreFailure {QStringLiteral("IN_USE"), QStringLiteral("The local port %1 is forwarded already").arg(local)};
        // Listening first: a refused forward is not stored.
        s.tunnels.insert(local, std::make_shared<SimTunnel>(local, host, remote));
        postForwardState(c, s, local, QString());
        return storeForward(c, s.peerId, local, QJsonArray {local, host, remote});
    });
    r.addDeferred("session_remove_port_forward", [](Core& c, const Call& k) -> OpRegistry::Write {
        Core::Session* session = forwardSession(c, k);
        if (!session)
            return {};
        Core::Session& s = *session;
        const int local = int(k.number(1));
        s.tunnels.remove(local);
        return storeForward(c, s.peerId, local, std::nullopt);
    });
}
