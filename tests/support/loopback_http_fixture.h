#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for tests, on the thread that made it
// (its sockets run on that thread's event loop). Paths are answered from
// a route table; every request is recorded with its query, headers and
// body. Each connection is answered once and then closed.
class LoopbackHttpFixture : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        Drop, // close the connection once the request is read
        Silent, // read the request and never answer
        Endless, // send the status, the headers and the body, then more body without end
        Trickle, // as Endless, but one byte every 50 ms: never a pause of a second
        Held, // made when the request arrived, sent only once the test releases it (releaseHeld)
    };

    struct Route {
        int status = 200;
        QByteArray body;
        // The whole Content-Type header; empty sends none.
        QByteArray contentType = "application/json; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // wait this long before answering
        bool gzip = false; // send the body gzip-compressed
        Fault fault = Fault::None;
        // Runs just before the answer goes out: a server that acts on a
        // request only as it answers it.
        std::function<void()> onAnswer;
    };

    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray rawTarget; // the request target as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body; // decompressed when it came gzip-encoded
        bool bodyWasGzip = false;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    explicit LoopbackHttpFixture(QObject* parent = nullptr);
    ~LoopbackHttpFixture() override;

    // Listens on an ephemeral port of 127.0.0.1.
    bool listen();
    // Listens on that port of 127.0.0.1 (0: an ephemeral one); false, with
    // errorString(), when it is taken.
    bool listen(quint16 port);
    QString errorString() const;
    quint16 port() const;
    QUrl url(const QString& path = {}) const;

    // Unknown paths get 404 with an empty body.
    void setRoute(const QString& path, const Route& route);
    // The answer made from each request to the path; takes the place of a
    // route there.
    using Handler = std::function<Route(const Request&)>;
    void setHandler(const QString& path, Handler handler);
    static Route json(const QByteArray& body, const QByteArray& contentType = "application/json; charset=utf-8");

    // Asked first for every request: an answer it gives takes the place of
    // the route's (a server that refuses some requests whatever the path).
    using Gate = std::function<std::optional<Route>(const Request&)>;
    void setGate(Gate gate) { gate_ = std::move(gate); }
    // A request (head and body) longer than this gets 413 and is not
    // recorded; 0 takes any length.
    void setMaxRequestBytes(qint64 bytes) { maxRequestBytes_ = bytes; }
    // Recorded requests are kept (a long-running server turns this off).
    void setRecording(bool on) { recording_ = on; }

    // Answers held so far (Fault::Held) whose client still waits.
    int heldCount() const;
    // Sends every held answer, oldest first, as it was made when its
    // request arrived: a server that read its state then and answers late.
    void releaseHeld();
    // The same, newest first: a server that finishes the later request
    // before the earlier.
    void releaseHeldNewestFirst();

    QList<Request> requests() const { return requests_; }
    QList<Request> requestsTo(const QString& path) const;
    void clearRequests() { requests_.clear(); }

    static QByteArray gzip(const QByteArray& data);
    // Empty when data is not a whole gzip stream.
    static QByteArray gunzip(const QByteArray& data);

signals:
    void requestRecorded(const QString& path);

private:
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Route& route);
    void answerEndless(QTcpSocket* socket, const Route& route);
    void answerTrickle(QTcpSocket* socket, const Route& route);

    QTcpServer* server_;
    QHash<QString, Route> routes_;
    QHash<QString, Handler> handlers_;
    QList<Request> requests_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QPair<QPointer<QTcpSocket>, Route>> held_;
    Gate gate_;
    qint64 maxRequestBytes_ = 0;
    bool recording_ = true;
};
