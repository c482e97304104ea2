// Port forwards of a port-forward session: the list kept in the peer's
// record under "port_forwards" ([local port, host, remote port] each) and
// the listeners that carry it, one SimTunnel per local port.
#include "core.h"
#include "sim_tunnel.h"

#include <QJsonArray>

#include <cstdio>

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

void storeForwards(Core& core, const QString& peerId, const QJsonArray& forwards)
{
    core.store(S::Peers).update([&](QJsonObject& data) {
        QJsonObject peer = data.value(peerId).toObject();
        peer.insert(QStringLiteral("port_forwards"), forwards);
        data.insert(peerId, peer);
    });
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
        }
    }
}

void registerForwardOps(OpRegistry& r)
{
    r.add("session_add_port_forward", [](Core& c, const Call& k) {
        Core::Session* session = forwardSession(c, k);
        if (!session)
            return CoreValue();
        Core::Session& s = *session;
        const int local = int(k.number(1));
        const QString host = k.text(2);
        const int remote = int(k.number(3));
        if (s.tunnels.contains(local))
            throw CoreFailure {QStringLiteral("IN_USE"), QStringLiteral("The local port %1 is forwarded already").arg(local)};
        // Listening first: a refused forward is not stored.
        auto tunnel = std::make_shared<SimTunnel>(local, host, remote);
        QJsonArray forwards = storedForwards(c, s.peerId);
        for (int i = forwards.size() - 1; i >= 0; --i) {
            if (forwards.at(i).toArray().at(0).toInt() == local)
                forwards.removeAt(i);
        }
        forwards.append(QJsonArray {local, host, remote});
        storeForwards(c, s.peerId, forwards);
        s.tunnels.insert(local, std::move(tunnel));
        return CoreValue();
    });
    r.add("session_remove_port_forward", [](Core& c, const Call& k) {
        Core::Session* session = forwardSession(c, k);
        if (!session)
            return CoreValue();
        Core::Session& s = *session;
        const int local = int(k.number(1));
        s.tunnels.remove(local);
        QJsonArray forwards = storedForwards(c, s.peerId);
        for (int i = forwards.size() - 1; i >= 0; --i) {
            if (forwards.at(i).toArray().at(0).toInt() == local)
                forwards.removeAt(i);
        }
        storeForwards(c, s.peerId, forwards);
        return CoreValue();
    });
}
