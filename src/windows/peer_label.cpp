#include "peer_label.h"

#include "shared_registry.h"
#include "window_services.h"

QString peerAliasTag(const QString& peerId)
{
    return QStringLiteral("peer_{alias}_") + peerId;
}

std::shared_ptr<rx::Observable<QString>> peerAliasLabel(WindowCorePort* core, const QString& peerId)
{
    const QString alias = core ? core->mainGetPeerOptionSync(peerId, QStringLiteral("alias")) : QString();
    const QString initial = alias.isEmpty() ? peerId : alias;
    auto& registry = rx::SharedRegistry::instance();
    const QString tag = peerAliasTag(peerId);
    if (auto existing = registry.find<rx::Observable<QString>>(tag)) {
        existing->set(initial);
        return existing;
    }
    return registry.put(std::make_shared<rx::Observable<QString>>(initial), tag);
}
