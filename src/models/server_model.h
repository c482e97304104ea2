#pragma once

#include "observable.h"

#include <QObject>
#include <QString>

// This device's incoming-connection service as the UI sees it. For now it
// carries the flags the connection-manager start sets; the 500 ms status
// poll, the client list and the showing and hiding of the connection
// manager's window come with the incoming-connections work.
class ServerModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Set from "--hide": a new client does not show the window.
    bool startHidden = false;
    rx::Observable<QString> serverId;
    int clientCount() const { return 0; }
};
