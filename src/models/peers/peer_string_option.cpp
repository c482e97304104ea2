/*
 * Follows the same registry pattern as the bool option, but holds a text value and has no remove
 * here.
 */
#include "peer_string_option.h"

#include "shared_registry.h"

#include <stdexcept>

QString PeerStringOption::tag(const QString& id)
{
    return QStringLiteral("peer_{alias}_") + id;
}

void PeerStringOption::init(const QString& id, const std::function<QString()>& getInitValue)
{
    auto& registry = rx::SharedRegistry::instance();
    if (auto existing = registry.find<Value>(tag(id))) {
        existing->set(getInitValue());
        return;
    }
    registry.put<Value>(std::make_shared<Value>(getInitValue()), tag(id));
}

std::shared_ptr<PeerStringOption::Value> PeerStringOption::find(const QString& id)
{
    auto found = rx::SharedRegistry::instance().find<Value>(tag(id));
    // An empty note name is a valid value; only an absent entry throws.
    if (!found)
        throw std::out_of_range(("nothing registered under " + tag(id)).toStdString());
    return found;
}
