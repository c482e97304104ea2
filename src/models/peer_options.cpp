/*
 * Implements both peer option classes over the instance's shared registry. Each option of a peer
 * lives under a tag built from the option name and the peer ID. init either updates the value
 * already registered under that tag or registers a new one, and find returns the registered value
 * or throws. The string and bool classes differ only in their value type.
 */
#include "peer_bool_option.h"
#include "peer_string_option.h"

#include "shared_registry.h"

#include <stdexcept>

namespace {

QString peerTag(const QString& peerId, const QString& option)
{
    // For option "alias" and peer "123" the tag is "peer_{alias}_123".
    return QStringLiteral("peer_{") + option + QStringLiteral("}_") + peerId;
}

template <class T, class V>
void initValue(const QString& tag, V v)
{
    auto& registry = rx::SharedRegistry::instance();
    // Reusing the registered object keeps the same object that earlier finds returned, so their
    // holders see the new value.
    if (auto existing = registry.find<T>(tag)) {
        existing->set(std::move(v));
        return;
    }
    registry.put<T>(std::make_shared<T>(std::move(v)), tag);
}

template <class T>
std::shared_ptr<T> findValue(const QString& tag)
{
    auto found = rx::SharedRegistry::instance().find<T>(tag);
    if (!found)
        throw std::out_of_range(("nothing registered under " + tag).toStdString());
    return found;
}

} // namespace

QString PeerStringOption::tag(const QString& peerId, const QString& option)
{
    return peerTag(peerId, option);
}

void PeerStringOption::init(const QString& peerId, const std::function<QString()>& init, const QString& option)
{
    initValue<Value>(tag(peerId, option), init());
}

std::shared_ptr<PeerStringOption::Value> PeerStringOption::find(const QString& peerId, const QString& option)
{
    return findValue<Value>(tag(peerId, option));
}

QString PeerBoolOption::tag(const QString& peerId, const QString& option)
{
    return peerTag(peerId, option);
}

void PeerBoolOption::init(const QString& peerId, const std::function<bool()>& init, const QString& option)
{
    initValue<Value>(tag(peerId, option), init());
}

std::shared_ptr<PeerBoolOption::Value> PeerBoolOption::find(const QString& peerId, const QString& option)
{
    return findValue<Value>(tag(peerId, option));
}

void PeerBoolOption::remove(const QString& peerId, const QString& option)
{
    rx::SharedRegistry::instance().remove<Value>(tag(peerId, option));
}
