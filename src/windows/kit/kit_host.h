#pragma once

#include "kit_codec.h"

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

    using Done = std::function<void(bool ok, const QVariant& value, const QString& code, const QString& message)>;
    // A request made by this instance (window 0).
    void request(const QString& channel, const QString& method, const QVariant& arguments, Done done);

    // Ids of the session windows whose process still runs, in creation order.
    QList<int> liveWindowIds() const;
    qint64 childPid(int windowId) const;
    bool isConnected(int windowId) const;

    // Ends every child process (also done when the application quits).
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
    };
    struct Peer {
        KitCodec codec;
        int windowId = -1; // -1 until the hello is accepted
    };
    struct Route {
        int target = -1;
        Done done;
    };

    void resolve(int fromWindow, const QString& channel, const QString& method, const QVariant& arguments,
                 Done done);
    void forward(int target, bool control, const QString& method, const QVariant& arguments, Done done);
    int createWindow(const QString& argumentsText, QString* error);
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void onFrame(QLocalSocket* socket, Peer& peer, const QVariantMap& frame);
    void onSocketGone(QLocalSocket* socket);
    void onChildFinished(int windowId);
    void failRoutesTo(int windowId);
    void drop(QLocalSocket* socket, const QString& why);

    KitNative& native_;
    QLocalServer* server_ = nullptr;
    QString childProgram_;
    int lastWindowId_ = 0;
    int connectTimeoutMs_ = 30000;
    std::map<int, Child> children_;
    QHash<QLocalSocket*, Peer*> peers_;
    QHash<qint64, Route> routes_;
    qint64 nextRoute_ = 0;
};
