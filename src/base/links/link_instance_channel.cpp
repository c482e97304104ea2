/*
 * Keeps one main instance per user and state folder. A later start sends its arguments over a
 * local socket as one compact JSON array line and waits for "ok" or "refused <reason>". The main
 * instance listens, checks each line, then emits linkReceived or queues the arguments while
 * nothing is connected to that signal. Both sides derive the socket name from defaultServerName,
 * so they agree only when they see the same environment.
 */
#include "link_instance_channel.h"

#include "shared_registry.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QStandardPaths>

#include <unistd.h>

#include <utility>

// The channel sits in the shared registry under an empty key and is made on first use, so every
// caller reaches the same object and its pending links.
LinkInstanceChannel& linkInstanceChannel()
{
    return *rx::SharedRegistry::instance().putIfAbsent<LinkInstanceChannel>(QString(),
                                                                            [] { return new LinkInstanceChannel; });
}

QString LinkInstanceChannel::defaultServerName()
{
    // One main instance per user and per state folder of the core.
    const QByteArray scope = qgetenv("TESSARO_STATE_DIR") + '|' + qgetenv("XDG_STATE_HOME") + '|' + qgetenv("HOME");
    // The first 12 hex digits of the SHA-1 keep the name short; the user id added below separates
    // users who share a folder.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(scope, QCryptographicHash::Sha1).toHex().left(12));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the socket goes into the temp folder.
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("vantiro-links-%1-%2").arg(getuid()).arg(hash));
}

QByteArray LinkInstanceChannel::encodeMessage(const QStringList& args)
{
    // Compact JSON escapes newlines inside strings, so the appended '\n' is the only one and marks
    // the message's end.
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact);
    message.append('\n');
    return message;
}

LinkInstanceChannel::HandOver LinkInstanceChannel::handOver(const QStringList& args, const QString& serverName,
                                                            int timeoutMs)
{
    const QByteArray message = encodeMessage(args);
    QLocalSocket socket;
    socket.connectToServer(serverName);
    // Only this outcome, nobody answering in time, lets the caller become the main instance.
    if (!socket.waitForConnected(timeoutMs))
        return {Outcome::NoInstance, {}};
    // The size is checked only after a listener answered, so with no main instance the caller
    // still gets NoInstance, however long the link.
    if (message.size() > kMaxMessageBytes) {
        // The running instance would refuse it; it stays the one instance.
        return {Outcome::Refused,
                QStringLiteral("The link is too long (%1 bytes, at most %2): it was not opened.")
                    .arg(message.size())
                    .arg(kMaxMessageBytes)};
    }
    const HandOver unanswered {Outcome::Unanswered,
                               QStringLiteral("The running main instance did not take the link: it was not opened.")};
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return unanswered;
    // The running instance answers "ok" once it has taken the link, or
    // "refused" and the reason.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return unanswered;
    }
    // At most 256 bytes are read. After "refused" the 8 bytes of "refused " are skipped, so
    // "refused too long" gives the reason "too long".
    const QByteArray answer = socket.readLine(256).trimmed();
    if (answer == "ok")
        return {Outcome::Taken, {}};
    if (answer.startsWith("refused"))
        return {Outcome::Refused,
                QStringLiteral("The running main instance refused the link (%1): it was not opened.")
                    .arg(QString::fromLatin1(answer.mid(8)))};
    return unanswered;
}

bool LinkInstanceChannel::listen(const QString& serverName)
{
    // Calling listen again on a channel that already listens changes nothing and reports success.
    if (isListening())
        return true;
    {
        // Another main instance that answers keeps its socket (listening
        // would replace the file under it).
        QLocalSocket probe;
        probe.connectToServer(serverName);
        // The probe waits at most one second for an answer.
        if (probe.waitForConnected(1000)) {
            probe.abort();
            qDebug().noquote() << "Another main instance receives the links";
            return false;
        }
    }
    auto* server = new QLocalServer(this);
    // UserAccessOption restricts the socket file to the current user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName)) {
        // A socket left behind by an instance that died can go.
        QLocalServer::removeServer(serverName);
        if (!server->listen(serverName)) {
            qDebug().noquote() << "Failed to listen for links: " + server->errorString();
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &LinkInstanceChannel::onConnection);
    server_ = server;
    return true;
}

void LinkInstanceChannel::stop()
{
    // server_ is a QPointer, so it also reads null once the server was deleted by other means.
    if (server_) {
        server_->close();
        server_->deleteLater();
    }
    server_ = nullptr;
}

void LinkInstanceChannel::onConnection()
{
    // Takes every pending connection in turn; the loop ends at once if the server was stopped.
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        // The read buffer is capped at the message limit, so one connection never holds more than
        // that in memory.
        socket->setReadBufferSize(kMaxMessageBytes);
        // Each socket deletes itself once the other side disconnects, including after a refusal.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The sender waits for an answer: a refusal says why, so that
            // it ends with a message instead of starting a second instance.
            const auto refuse = [socket](const char* why) {
                qDebug().noquote() << "Refused a link message: " + QString::fromLatin1(why);
                socket->write(QByteArray("refused ") + why + '\n');
                socket->disconnectFromServer();
            };
            // The "answered" property lets each connection answer once; later readyRead signals on
            // it are ignored.
            if (socket->property("answered").toBool())
                return;
            if (!socket->canReadLine()) {
                // A full buffer without a newline can never hold a whole line, so it is refused at
                // once rather than left waiting.
                if (socket->bytesAvailable() >= kMaxMessageBytes) {
                    socket->setProperty("answered", true);
                    refuse("too long");
                }
                return;
            }
            socket->setProperty("answered", true);
            const QByteArray line = socket->readLine(kMaxMessageBytes + 1);
            // A line read without its newline did not fit within the limit.
            if (!line.endsWith('\n')) {
                refuse("too long");
                return;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
            QStringList args;
            bool ok = doc.isArray();
            // Invalid JSON gives a null document that is not an array, so ok is already false. Any
            // non-string element also fails the list.
            for (const auto& v : doc.array()) {
                ok = ok && v.isString();
                args << v.toString();
            }
            if (!ok) {
                refuse("not a list of texts");
                return;
            }
            // The answer is flushed before delivery, so the waiting sender has its "ok" before the
            // link is handled.
            socket->write("ok\n");
            socket->flush();
            deliver(args);
        });
    }
}

void LinkInstanceChannel::deliver(const QStringList& args)
{
    // With a receiver connected, the arguments are emitted now. Otherwise they wait in pending_
    // until takePending collects them.
    if (isSignalConnected(QMetaMethod::fromSignal(&LinkInstanceChannel::linkReceived)))
        emit linkReceived(args);
    else
        pending_ << args;
}

QList<QStringList> LinkInstanceChannel::takePending()
{
    // std::exchange returns the queue and leaves it empty, so each pending link is handed out
    // once.
    return std::exchange(pending_, {});
}
