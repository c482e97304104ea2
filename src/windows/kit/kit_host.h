#pragma once

#include "kit_codec.h"
#include "kit_reply.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

class KitNative;
class QLocalServer;
class QLocalSocket;
class QProcess;

// The routing service of the hosting (main) instance: window creation,
// the children's connections, and the calls between them.
class KitHost : public QObject {
    Q_OBJECT
public:
    explicit KitHost(KitNative& native);
    ~KitHost() override;

    bool listen();
    QString serverName() const;
    void setChildProgram(const QString& path) { childProgram_ = path; }
    // A window whose process has not connected back by then counts as gone:
    // its process is ended and the calls waiting for it fail.
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    // A connection that has not proven its window id by then is closed:
    // anyone of this user can connect, and an idle connection costs us.
    void setHelloTimeout(int ms) { helloTimeoutMs_ = ms; }

    // Large frames decoded away from the event loop so far (for tests).
    int largeFramesDecoded() const { return largeFramesDecoded_; }

    // A request made by this instance (window 0).
    void request(const QString& channel, const QString& method, const QVariant& arguments, KitDone done);

    // Ids of the session windows whose process still runs, in creation order.
    QList<int> liveWindowIds() const;
    // Connections open now, proven or not.
    int connectionCount() const { return int(peers_.size()); }
    qint64 childPid(int windowId) const;
    bool isConnected(int windowId) const;

    // Ends every child process (also done when the application quits):
    // each is asked to end and killed if it has not within three seconds,
    // without waiting on the event loop. Every call still waiting for an
    // answer fails, so nothing awaits in vain.
    void shutdownChildren();

signals:
    void childConnected(int windowId);
    void childGone(int windowId);

private:
    struct Child {
        QString token;
        QProcess* process = nullptr;
        QPointer<QLocalSocket> socket;
        QList<QVariantMap> queued; // frames waiting for the child to connect
        KitDone created; // the createWindow request, until the process runs
    };
    struct Peer {
        Peer() { codec.setLimit(KitCodec::kMaxHelloFrame); }
        KitCodec codec;
        int windowId = -1; // -1 until the hello is accepted
        // A large frame is being decoded off the event loop: the peer's
        // later frames wait in the socket until it is handled.
        bool decoding = false;
    };
    struct Route {
        int target = -1;
        KitDone done;
    };

    void resolve(int fromWindow, const QString& channel, const QString& method, const QVariant& arguments,
                 KitDone done);
    void forward(int target, bool control, const QString& method, const QVariant& arguments, KitDone done);
    // Answers done with the new window's id once its process runs.
    void createWindow(const QString& argumentsText, KitDone done);
    void onChildStarted(int windowId, const QString& argumentsText);
    void failCreate(int windowId, const QString& why);
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void onFrame(QLocalSocket* socket, Peer& peer, const QVariantMap& frame);
    void decodeLarge(QLocalSocket* socket, QByteArray body);
    void onSocketGone(QLocalSocket* socket);
    void onChildFinished(int windowId);
    void failRoutesTo(int windowId);
    void drop(QLocalSocket* socket, const QString& why);

    KitNative& native_;
    QLocalServer* server_ = nullptr;
    QString childProgram_;
    int lastWindowId_ = 0;
    int connectTimeoutMs_ = 30000;
    int helloTimeoutMs_ = 5000;
    std::map<int, Child> children_;
    QHash<QLocalSocket*, Peer*> peers_;
    QHash<qint64, Route> routes_;
    qint64 nextRoute_ = 0;
    int largeFramesDecoded_ = 0;
};
