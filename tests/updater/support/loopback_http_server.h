#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. It runs on
// its own thread, answers each connection once and closes it, and records the
// head of every request it received. With a certificate it speaks TLS.
class LoopbackHttpServer {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QString bodyFile; // streamed from disk instead of body
        bool sendLength = true; // false: no Content-Length, the close ends the body
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 stallAfter = -1; // stop sending after this many body bytes, keep the connection open
        bool ranges = true; // answer "Range: bytes=N-" with 206
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    void setRoute(const QString& path, const Route& route);
    // Listens on an ephemeral port of 127.0.0.1; TLS when both files are given.
    bool start(const QString& certificatePem = {}, const QString& keyPem = {});
    void stop();

    quint16 port() const { return port_; }
    QString url(const QString& path) const;
    QList<QByteArray> requests() const;
    // The body of each request, in the same order (empty for most).
    QList<QByteArray> bodies() const;

    // Used by the connection handlers on the server thread.
    Route routeFor(const QString& path) const;
    void record(const QByteArray& head, const QByteArray& body);

private:
    class Worker;
    QThread thread_;
    Worker* worker_ = nullptr;
    quint16 port_ = 0;
    bool tls_ = false;
    mutable QMutex mutex_;
    QMap<QString, Route> routes_;
    QList<QByteArray> requests_;
    QList<QByteArray> bodies_;
};
