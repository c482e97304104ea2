#pragma once

#include "observable.h"
#include "port_forward.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PortForwardCorePort;

// One port-forward tab without its widgets: the three fields of the entry
// row, the forwards of the peer's record as last loaded, and add, remove
// and RDP over the tab's session. An RDP tab shows one fixed forward and
// loads no list.
class PortForwardPageModel {
public:
    // The text of a port field after an edit: the edit's result when it is
    // a whole number from 0 to 65535 without leading zeros, else empty.
    static QString filterPortEdit(const QString& edited);
    // The forwards of a peer record (JSON text); none when the record has
    // no "port_forwards" list or an element that is not [integer, text,
    // integer].
    static std::optional<std::vector<PortForward>> forwardsOf(const QString& peerJson);
    // What "Add" shows for a port outside 1-65535.
    static QString portRangeMessage();

    PortForwardPageModel(QString peerId, bool isRdp, std::shared_ptr<PortForwardCorePort> core, std::function<QUuid()> sessionId);
    ~PortForwardPageModel() { *gone_ = true; }
    PortForwardPageModel(const PortForwardPageModel&) = delete;
    PortForwardPageModel& operator=(const PortForwardPageModel&) = delete;

    const QString& peerId() const { return peerId_; }
    bool isRdp() const { return isRdp_; }
    // The listening banner: while a forward listens, and always on an RDP
    // tab. A forward of the list that the core said it could not listen on
    // does not count until it listens again.
    bool bannerVisible() const;
    // What the core says of the session's listeners: local port to the
    // reason it does not listen. A newly idle forward's reason shows in
    // `error`.
    void setIdleForwards(const QMap<int, QString>& idle);

    rx::Observable<QString> localPortField;
    rx::Observable<QString> remoteHostField;
    rx::Observable<QString> remotePortField;
    rx::Observable<std::vector<PortForward>> pfs;
    // Why the last add or remove did not happen; empty after one that did.
    rx::Observable<QString> error;

    // Reloads the list from the peer's record; a record that cannot be read
    // leaves it as it was.
    QCoro::Task<> refreshTunnelConfig();
    // The entry row as a new forward. Fields that name no port, or a host of
    // white space only, do nothing; a port outside 1-65535 or a refusal of
    // the core sets `error` and keeps the fields. True when the core took it.
    QCoro::Task<bool> add();
    QCoro::Task<> remove(int localPort);
    QCoro::Task<> newRdp();

private:
    QString failureText(const std::exception& e) const;

    QString peerId_;
    bool isRdp_;
    QMap<int, QString> idle_;
    std::shared_ptr<PortForwardCorePort> core_;
    std::function<QUuid()> sessionId_;
    // Set by the destructor: a reply that arrives later touches nothing.
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};
