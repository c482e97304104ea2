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

LinkInstanceChannel& linkInstanceChannel()
{
    return *rx::SharedRegistry::instance().putIfAbsent<LinkInstanceChannel>(QString(),
                                                                            [] { return new LinkInstanceChannel; });
}

QString LinkInstanceChannel::defaultServerName()
{
    // One main instance per user and per state folder of the core.
    const QByteArray scope = qgetenv("TESSARO_STATE_DIR") + '|' + qgetenv("XDG_STATE_HOME") + '|' + qgetenv("HOME");
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(scope, QCryptographicHash::Sha1).toHex().left(12));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("vantiro-links-%1-%2").arg(getuid()).arg(hash));
}

bool LinkInstanceChannel::handOver(const QStringList& args, const QString& serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact);
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers "ok" once it has taken the link.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

bool LinkInstanceChannel::listen(const QString& serverName)
{
    if (isListening())
        return true;
    {
        // Another main instance that answers keeps its socket (listening
        // would replace the file under it).
        QLocalSocket probe;
        probe.connectToServer(serverName);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            qDebug().noquote() << "Another main instance receives the links";
            return false;
        }
    }
    auto* server = new QLocalServer(this);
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
    if (server_) {
        server_->close();
        server_->deleteLater();
    }
    server_ = nullptr;
}

void LinkInstanceChannel::onConnection()
{
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessageBytes && !socket->canReadLine()) {
                qDebug().noquote() << "Dropped a link message: too long";
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(kMaxMessageBytes + 1).trimmed();
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            QStringList args;
            bool ok = doc.isArray();
            for (const auto& v : doc.array()) {
                ok = ok && v.isString();
                args << v.toString();
            }
            if (!ok) {
                qDebug().noquote() << "Dropped a link message: not a list of texts";
                socket->abort();
                return;
            }
            socket->write("ok\n");
            socket->flush();
            deliver(args);
        });
    }
}

void LinkInstanceChannel::deliver(const QStringList& args)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&LinkInstanceChannel::linkReceived)))
        emit linkReceived(args);
    else
        pending_ << args;
}

QList<QStringList> LinkInstanceChannel::takePending()
{
    return std::exchange(pending_, {});
}
