/*
 * Keeps clients in arrival order in a vector, with two hashes that map a connection id or a peer
 * id to the first client holding it and to how many do. Each change edits the vector before the
 * hashes, because index and unindex walk the vector to find that first holder.
 */
#include "client_list.h"

#include <algorithm>
#include <utility>

namespace {

int idOf(const Client& c) { return c.id; }
QString peerOf(const Client& c) { return c.peerId; }

} // namespace

template <class Key, class Of>
void ClientList::index(QHash<Key, Slot>& keys, const value_type& client, const Key& key, Of of)
{
    Slot& slot = keys[key];
    if (slot.count++ == 0) {
        slot.first = client;
        return;
    }
    // A key listed twice: the first in the list's order answers, wherever
    // the new one went. Only lists that repeat a key pay for the walk.
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const value_type& c) { return of(*c) == key; });
    slot.first = it == items_.end() ? client : *it;
}

template <class Key, class Of>
void ClientList::unindex(QHash<Key, Slot>& keys, const value_type& client, const Key& key, Of of)
{
    const auto found = keys.find(key);
    if (found == keys.end())
        return;
    // Once no client holds the key its slot goes, so byId reads null and countOfPeer reads 0.
    if (--found->count <= 0) {
        keys.erase(found);
        return;
    }
    // A later holder leaving keeps the first as it was; only when the first goes is the next one
    // in list order looked for.
    if (found->first != client)
        return;
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const value_type& c) { return c != client && of(*c) == key; });
    found->first = it == items_.end() ? nullptr : *it;
}

void ClientList::push_back(value_type client)
{
    items_.push_back(client);
    index(byId_, client, client->id, idOf);
    index(byPeer_, client, client->peerId, peerOf);
}

void ClientList::replace(size_t index_, value_type client)
{
    // The place changes before any unindex or index, so their walks see the list as it will be.
    // Replacing the 5 in [5, 7] by another 7 makes the new record, at place 0, the first 7.
    const value_type old = std::exchange(items_[index_], client);
    unindex(byId_, old, old->id, idOf);
    unindex(byPeer_, old, old->peerId, peerOf);
    index(byId_, client, client->id, idOf);
    index(byPeer_, client, client->peerId, peerOf);
}

ClientList::value_type ClientList::takeAt(size_t i)
{
    // Erased before unindex so the walk finds the next holder, not the one leaving.
    value_type gone = std::move(items_[i]);
    items_.erase(items_.begin() + long(i));
    unindex(byId_, gone, gone->id, idOf);
    unindex(byPeer_, gone, gone->peerId, peerOf);
    return gone;
}

void ClientList::clear()
{
    items_.clear();
    byId_.clear();
    byPeer_.clear();
}

ClientList::value_type ClientList::byId(int id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : it->first;
}

int ClientList::indexOf(int id) const
{
    const value_type c = byId(id);
    if (!c)
        return -1;
    // Places move as clients leave; the record itself is found by its id,
    // its place among the pointers.
    const auto it = std::find(items_.begin(), items_.end(), c);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

ClientList::value_type ClientList::byPeer(const QString& peerId) const
{
    const auto it = byPeer_.constFind(peerId);
    return it == byPeer_.constEnd() ? nullptr : it->first;
}
