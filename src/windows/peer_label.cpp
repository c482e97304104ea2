/*
 * Makes a peer's tab label observable and shares it through the registry under the peer's tag, so
 * one observable serves every label of that peer.
 */
#include "peer_label.h"

#include "outside_text.h"
#include "peer_string_option.h"
#include "shared_registry.h"
#include "window_services.h"

std::shared_ptr<rx::Observable<QString>> peerAliasLabel(WindowCorePort* core, const QString& peerId)
{
    // The stored alias may be one a peer sent: shown as the event's is.
    const QString alias = core ? outsideLine(core->mainGetPeerOptionSync(peerId, QStringLiteral("alias"))) : QString();
    // An empty alias, including when core is null, falls back to the peer's id, passed through
    // outsideLine as well.
    const QString initial = alias.isEmpty() ? outsideLine(peerId) : alias;
    auto& registry = rx::SharedRegistry::instance();
    const QString tag = PeerStringOption::tag(peerId);
    if (auto existing = registry.find<rx::Observable<QString>>(tag)) {
        // An observable already registered is set to the current text, which updates every label
        // already holding it.
        existing->set(initial);
        return existing;
    }
    return registry.put(std::make_shared<rx::Observable<QString>>(initial), tag);
}
