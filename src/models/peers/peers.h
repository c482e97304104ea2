#pragma once

#include "core_event_source.h"
#include "observable.h"
#include "peer.h"
#include "update_event.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

// A list of devices that fills itself from two global core events: the
// load event with a complete list, and "callback_query_onlines" with the
// online states. Both handlers are registered under `name`, so each model
// needs a name of its own.
class Peers {
public:
    Peers(QString name, QString loadEvent, std::shared_ptr<CoreEventSource> events, std::vector<Peer> peers = {});
    ~Peers();
    Peers(const Peers&) = delete;
    Peers& operator=(const Peers&) = delete;

    // Unregisters both handlers; the destructor does it when not done yet.
    void dispose();

    const QString& name() const { return name_; }
    const QString& loadEvent() const { return loadEvent_; }
    const std::vector<Peer>& peers() const { return peers_; }
    UpdateEvent event() const { return event_; }

    // Counts the changes; listeners hear of each one.
    rx::RxInt changes {0};

    // The handlers, public so that they can be fed without a core. Each
    // throws std::runtime_error, before changing anything, when the event
    // lacks what it must carry.
    void updatePeers(const QVariantMap& event);
    void updateOnlineState(const QVariantMap& event);

    // The records of a "peers" text: an empty text is none; text that does
    // not read prints "peers(): " with the error and gives none as well.
    static std::vector<Peer> decodePeers(const QString& text);

private:
    void notify() { changes.setAndNotify(changes.value() + 1); }

    QString name_;
    QString loadEvent_;
    std::vector<Peer> peers_;
    UpdateEvent event_ = UpdateEvent::load;
    std::shared_ptr<CoreEventSource> events_;
};
