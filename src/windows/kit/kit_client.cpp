#include "kit_client.h"

#include "kit_error.h"
#include "kit_native.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QtDebug>

KitClient::KitClient(KitNative& native)
    : native_(native)
{
}

KitClient::~KitClient()
{
    if (socket_)
        socket_->disconnect(this);
}

bool KitClient::connectTo(const QString& server, int windowId, const QString& token)
{
    socket_ = new QLocalSocket(this);
    socket_->connectToServer(server);
    if (!socket_->waitForConnected(10000)) {
        qDebug() << "multi-window kit: cannot reach the main instance:" << socket_->errorString();
        return false;
    }
    socket_->write(KitCodec::encode({{QStringLiteral("t"), QStringLiteral("hello")},
                                     {QStringLiteral("windowId"), windowId},
                                     {QStringLiteral("token"), token}}));
    socket_->flush();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QVariantMap frame;
        const auto next = codec_.next(&frame);
        if (next == KitCodec::Next::Frame) {
            if (frame.value(QStringLiteral("t")).toString() != QLatin1String("welcome"))
                return false;
            break;
        }
        if (next != KitCodec::Next::NeedMore)
            return false;
        if (!socket_->waitForReadyRead(int(qMax<qint64>(1, 10000 - clock.elapsed())))) {
            if (socket_->state() != QLocalSocket::ConnectedState)
                return false;
            continue;
        }
        codec_.feed(socket_->readAll());
    }
    if (clock.elapsed() >= 10000)
        return false;
    connect(socket_, &QLocalSocket::readyRead, this, &KitClient::onReadyRead);
    connect(socket_, &QLocalSocket::disconnected, this, &KitClient::onDisconnected);
    // Frames that came with the welcome are handled on the event loop.
    QMetaObject::invokeMethod(this, &KitClient::onReadyRead, Qt::QueuedConnection);
    return true;
}

void KitClient::request(const QString& channel, const QString& method, const QVariant& arguments, Done done)
{
    if (!socket_ || socket_->state() != QLocalSocket::ConnectedState) {
        done(false, {}, KitError::kNoService, QStringLiteral("not connected to the main instance"));
        return;
    }
    const qint64 id = ++nextId_;
    pending_.insert(id, std::move(done));
    socket_->write(KitCodec::encode({{QStringLiteral("t"), QStringLiteral("req")},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("ch"), channel},
                                     {QStringLiteral("m"), method},
                                     {QStringLiteral("a"), arguments}}));
}

void KitClient::onReadyRead()
{
    if (!socket_)
        return;
    codec_.feed(socket_->readAll());
    for (;;) {
        QVariantMap frame;
        const auto next = codec_.next(&frame);
        if (next == KitCodec::Next::NeedMore)
            return;
        if (next == KitCodec::Next::TooLarge) {
            qDebug() << "multi-window kit: frame too large, closing";
            socket_->abort();
            return;
        }
        if (next == KitCodec::Next::Malformed) {
            qDebug() << "multi-window kit: malformed message dropped";
            continue;
        }
        onFrame(frame);
    }
}

void KitClient::onFrame(const QVariantMap& frame)
{
    const QString type = frame.value(QStringLiteral("t")).toString();
    const qint64 id = frame.value(QStringLiteral("id")).toLongLong();
    if (type == QLatin1String("reply")) {
        auto it = pending_.find(id);
        if (it == pending_.end()) {
            qDebug() << "multi-window kit: reply to an unknown call dropped";
            return;
        }
        Done done = std::move(*it);
        pending_.erase(it);
        done(frame.value(QStringLiteral("ok")).toBool(), frame.value(QStringLiteral("v")),
             frame.value(QStringLiteral("ec")).toString(), frame.value(QStringLiteral("em")).toString());
        return;
    }
    if (type == QLatin1String("call") || type == QLatin1String("ctl")) {
        QPointer<QLocalSocket> socket = socket_;
        native_.dispatchLocal(type == QLatin1String("ctl"), frame.value(QStringLiteral("m")).toString(),
                              frame.value(QStringLiteral("a")),
                              [socket, id](bool ok, const QVariant& v, const QString& code, const QString& message) {
                                  if (!socket || socket->state() != QLocalSocket::ConnectedState)
                                      return;
                                  socket->write(KitCodec::encode(KitCodec::replyFrame(id, ok, v, code, message)));
                              });
        return;
    }
    qDebug() << "multi-window kit: message of unknown type dropped:" << type;
}

void KitClient::onDisconnected()
{
    const auto pending = std::move(pending_);
    pending_.clear();
    for (const Done& done : pending)
        done(false, {}, KitError::kWindowGone, QStringLiteral("the main instance has gone"));
    emit lost();
}
