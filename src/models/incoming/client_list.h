#pragma once

#include "client.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The listed clients in the order they came, found by connection id and
// by device without a walk: every event names its client by id, and the
// connection manager may list thousands. A list that names one id twice
// (the core's own list may) finds the first of them, as a walk would.
class ClientList {
public:
    using value_type = std::shared_ptr<Client>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const value_type& operator[](size_t i) const { return items_[i]; }
    const value_type& front() const { return items_.front(); }
    const value_type& back() const { return items_.back(); }

    void push_back(value_type client);
    // Puts `client` in the place of the one at `index`.
    void replace(size_t index, value_type client);
    // The client at `index` leaves; it is handed back.
    value_type takeAt(size_t index);
    void clear();

    // The first listed client with the connection id, or null.
    value_type byId(int id) const;
    // Its place in the list, or -1.
    int indexOf(int id) const;
    // The first listed client of the device, or null.
    value_type byPeer(const QString& peerId) const;
    int countOfPeer(const QString& peerId) const { return byPeer_.value(peerId).count; }

private:
    // The first of the clients that share a key, and how many do.
    struct Slot {
        value_type first;
        int count = 0;
    };
    template <class Key, class Of>
    void index(QHash<Key, Slot>& keys, const value_type& client, const Key& key, Of of);
    template <class Key, class Of>
    void unindex(QHash<Key, Slot>& keys, const value_type& client, const Key& key, Of of);

    std::vector<value_type> items_;
    QHash<int, Slot> byId_;
    QHash<QString, Slot> byPeer_;
};
