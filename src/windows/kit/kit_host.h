#pragma once

#include "kit_codec.h"
#include "kit_reply.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>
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

    // Keeps a spare window process: started ahead with the same program
    // and environment as a window's, it makes its application, loads the
    // module and waits for its hand-over, so that the next window starts
    // without those steps. The first spare starts at once; the next one a
    // while after the window made from the last has connected, so that it
    // never competes with the window being waited for. A spare that no
    // longer matches (the program or the environment changed, or it died)
    // is not used. Off by default; turning it off ends the spare.
    void setKeepSpare(bool keep);
    bool keepsSpare() const { return keepSpare_; }
    // How long after a window connected the next spare starts.
    void setSpareDelay(int ms) { spareTimer_.setInterval(ms); }
    // The spare's process id; 0 while there is none.
    qint64 sparePid() const;

signals:
    void childConnected(int windowId);
    void childGone(int windowId);
    // A spare's process ended without being used (its exit code; -1 when
    // it crashed or could not start).
    void spareEnded(int exitCode);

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
    QProcess* newWindowProcess(const QStringList& arguments, QProcessEnvironment* environment);
    void watchChild(int windowId, QProcess* process);
    void onChildStarted(int windowId, const QString& argumentsText);
    void startSpare();
    // The spare if it can be used now (it is no longer the spare then).
    QProcess* takeSpare();
    void endSpare();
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
    bool keepSpare_ = false;
    QProcess* spare_ = nullptr;
    QString spareProgram_; // what the spare was started with
    QProcessEnvironment spareEnvironment_;
    QTimer spareTimer_;
};
