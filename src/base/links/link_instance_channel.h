#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QStringList>

// Hands the launch arguments of a second start of the program to the
// running main instance over a local socket that only this user can open,
// so that each link reaches one instance only.
class LinkInstanceChannel : public QObject {
    Q_OBJECT
public:
    LinkInstanceChannel() = default;

    // The socket's name for this user and state folder.
    static QString defaultServerName();

    // Sends the arguments to a running main instance; true once it took
    // them. Waits at most timeoutMs.
    static bool handOver(const QStringList& args, const QString& serverName = defaultServerName(),
                         int timeoutMs = 3000);

    // Becomes the main instance that receives the links of later starts.
    bool listen(const QString& serverName = defaultServerName());
    bool isListening() const { return server_ && server_->isListening(); }
    void stop();

    // Upper bound of one message; longer ones are dropped.
    static constexpr int kMaxMessageBytes = 64 * 1024;

    // Links that came before anybody listened; taken (and cleared) by the
    // first listener, so that a link handed over at start-up is not lost.
    QList<QStringList> takePending();

signals:
    void linkReceived(const QStringList& args);

private:
    void onConnection();
    void deliver(const QStringList& args);

    QList<QStringList> pending_;

    QPointer<QLocalServer> server_;
};

// The instance's channel, kept in its registry.
LinkInstanceChannel& linkInstanceChannel();
