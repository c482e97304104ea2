#pragma once

#include "wait_until.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing {

// A port of the loopback that is free now, for a forward to listen on;
// 0 when none could be had.
inline quint16 freeLoopbackPort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

// Every connection to server gets back what it sends, and is then hung up
// by the server's side first.
inline void echoAndHangUp(QTcpServer& server)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* s = server.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->write(s->readAll());
                s->disconnectFromHost();
            });
    });
}

// One connection to a loopback port: sends text and gives back all that
// came before the far side hung up; empty when no connection was made or
// it was not hung up in time.
inline QByteArray roundTripUntilHungUp(quint16 port, const QByteArray& text)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(5000))
        return {};
    client.write(text);
    QByteArray got;
    if (!waitUntil([&] {
            got += client.readAll();
            return client.state() == QAbstractSocket::UnconnectedState;
        }))
        return {};
    return got + client.readAll();
}

} // namespace testing
