/*
 * Keeps one registry entry per device ID under the tag. init reuses an existing value so that its
 * observers stay attached, find throws when init was never called for the ID, and remove drops the
 * entry.
 */
#include "peer_bool_option.h"

#include "shared_registry.h"

#include <stdexcept>

QString PeerBoolOption::tag(const QString& id)
{
    return QStringLiteral("peer_{zoom-cursor}_") + id;
}

void PeerBoolOption::init(const QString& id, const std::function<bool()>& getInitValue)
{
    auto& registry = rx::SharedRegistry::instance();
    if (auto existing = registry.find<Value>(tag(id))) {
        existing->set(getInitValue());
        return;
    }
    // The first init for an ID creates the value and registers it.
    registry.put<Value>(std::make_shared<Value>(getInitValue()), tag(id));
}

std::shared_ptr<PeerBoolOption::Value> PeerBoolOption::find(const QString& id)
{
    auto found = rx::SharedRegistry::instance().find<Value>(tag(id));
    if (!found)
        throw std::out_of_range(("nothing registered under " + tag(id)).toStdString());
    return found;
}

void PeerBoolOption::remove(const QString& id)
{
    rx::SharedRegistry::instance().remove<Value>(tag(id));
}
