/*
 * Runs one session window's side of the local-socket protocol. connectTo opens the socket and
 * completes a hello/welcome handshake synchronously; after that, readyRead drives the codec and
 * onFrame routes each frame. Outgoing requests get increasing ids, and their callbacks wait in
 * pending_ until a matching reply arrives. Incoming call and control frames are handed to
 * KitNative and answered on the same socket. Disconnection or destruction fails every waiting
 * callback once.
 */
#include "kit_client.h"

#include "kit_error.h"
#include "kit_native.h"
#include "kit_vocabulary.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QtDebug>

KitClient::KitClient(KitNative& native) :
    native_(native)
{
}

KitClient::~KitClient()
{
    if (socket_)
        socket_->disconnect(this);
    failPending(QStringLiteral("the window is closing"));
}

void KitClient::failPending(const QString& why)
{
    // Moves the map out before calling the callbacks, so a callback that issues a new request
    // cannot change the map being iterated.
    const auto pending = std::move(pending_);
    pending_.clear();
    for (const KitDone& done : pending)
        done(KitReply::failure(KitError::kWindowGone, why));
}

bool KitClient::connectTo(const QString& server, int windowId, const QString& token)
{
    socket_ = new QLocalSocket(this);
    socket_->connectToServer(server);
    if (!socket_->waitForConnected(10000)) {
        qDebug() << "multi-window kit: cannot reach the main instance:" << socket_->errorString();
        return false;
    }
    // The hello frame carries the window id and the token; the server's first frame must be a
    // welcome, and anything else fails the connection.
    socket_->write(KitCodec::encode({{kit::key::type, kit::frame::hello},
                                     {kit::key::windowId, windowId},
                                     {kit::key::token, token}}));
    socket_->flush();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QVariantMap frame;
        const auto next = codec_.next(&frame);
        if (next == KitCodec::Next::Frame) {
            if (frame.value(kit::key::type).toString() != kit::frame::welcome)
                return false;
            break;
        }
        if (next != KitCodec::Next::NeedMore)
            return false;
        // Waits only for what is left of the 10 s budget, at least 1 ms; for example, 9,600 ms
        // gone leaves a 400 ms wait. A timeout on a live socket loops again, so the elapsed check
        // ends it.
        if (!socket_->waitForReadyRead(int(qMax<qint64>(1, 10000 - clock.elapsed())))) {
            if (socket_->state() != QLocalSocket::ConnectedState)
                return false;
            continue;
        }
        codec_.feed(socket_->readAll());
    }
    // Both a loop that ran out of time and a welcome read after the 10 s mark end here as a
    // failure.
    if (clock.elapsed() >= 10000)
        return false;
    connect(socket_, &QLocalSocket::readyRead, this, &KitClient::onReadyRead);
    connect(socket_, &QLocalSocket::disconnected, this, &KitClient::onDisconnected);
    // Frames that came with the welcome are handled on the event loop.
    QMetaObject::invokeMethod(this, &KitClient::onReadyRead, Qt::QueuedConnection);
    return true;
}

void KitClient::request(const QString& channel, const QString& method, const QVariant& arguments, KitDone done)
{
    if (!socket_ || socket_->state() != QLocalSocket::ConnectedState) {
        done(KitReply::failure(KitError::kNoService, QStringLiteral("not connected to the main instance")));
        return;
    }
    // Ids start at 1 and only grow, so each reply can be matched to one callback.
    const qint64 id = ++nextId_;
    pending_.insert(id, std::move(done));
    socket_->write(KitCodec::encode({{kit::key::type, kit::frame::request},
                                     {kit::key::id, id},
                                     {kit::key::channel, channel},
                                     {kit::key::method, method},
                                     {kit::key::arguments, arguments}}));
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
        // An oversized frame aborts the whole connection, whereas a malformed one is skipped and
        // parsing goes on.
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
    const QString type = frame.value(kit::key::type).toString();
    const qint64 id = frame.value(kit::key::id).toLongLong();
    if (type == kit::frame::reply) {
        auto it = pending_.find(id);
        // A reply whose id is not pending, for example a second reply to the same id, is dropped.
        if (it == pending_.end()) {
            qDebug() << "multi-window kit: reply to an unknown call dropped";
            return;
        }
        KitDone done = std::move(*it);
        pending_.erase(it);
        done(KitCodec::replyOf(frame));
        return;
    }
    if (type == kit::frame::call || type == kit::frame::control) {
        // The guarded pointer lets the answer callback, which may run later, see that the socket
        // was deleted and skip writing.
        QPointer<QLocalSocket> socket = socket_;
        native_.dispatchLocal(type == kit::frame::control, frame.value(kit::key::method).toString(),
                              frame.value(kit::key::arguments), [socket, id](const KitReply& reply) {
                                  if (!socket || socket->state() != QLocalSocket::ConnectedState)
                                      return;
                                  socket->write(KitCodec::encode(KitCodec::replyFrame(id, reply)));
                                  // Now, not on the next turn of the loop: an
                                  // answered "close" may end this process first.
                                  socket->flush();
                              });
        return;
    }
    qDebug() << "multi-window kit: message of unknown type dropped:" << type;
}

void KitClient::onDisconnected()
{
    failPending(QStringLiteral("the main instance has gone"));
    emit lost();
}
