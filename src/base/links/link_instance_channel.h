#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

// Hands the launch arguments of a second start of the program to the
// running main instance over a local socket that only this user can open,
// so that each link reaches one instance only.
class LinkInstanceChannel : public QObject {
    Q_OBJECT
public:
    LinkInstanceChannel() = default;

    // The socket's name for this user and state folder.
    static QString defaultServerName();

    // What became of a hand-over. Only NoInstance lets the caller become
    // the main instance itself; after Refused or Unanswered a main instance
    // exists, and a second one would never end.
    enum class Outcome {
        Taken, // the running main instance took the arguments
        NoInstance, // nobody listens
        Refused, // not sent, or not taken: the message says why
        Unanswered, // an instance listens but did not take them in time
    };
    struct HandOver {
        Outcome outcome = Outcome::NoInstance;
        QString message; // for the user; empty when taken
        explicit operator bool() const { return outcome == Outcome::Taken; }
    };

    // Sends the arguments to a running main instance. Waits at most
    // timeoutMs for each step: a main instance that is busy starting answers
    // late, and the second start now ends instead of taking its place.
    static HandOver handOver(const QStringList& args, const QString& serverName = defaultServerName(),
                             int timeoutMs = 10000);

    // Becomes the main instance that receives the links of later starts.
    bool listen(const QString& serverName = defaultServerName());
    bool isListening() const { return server_ && server_->isListening(); }
    void stop();

    // Upper bound of one message, its newline included; longer ones are
    // refused, by the sender before it connects and by the receiver.
    static constexpr int kMaxMessageBytes = 64 * 1024;
    static QByteArray encodeMessage(const QStringList& args);

    // Links that came before anybody listened; taken (and cleared) by the
    // first listener, so that a link handed over at start-up is not lost.
    QList<QStringList> takePending();

    // The one subscription that handles the links this channel receives,
    // shared by the views that listen; empty when none listens.
    std::weak_ptr<QMetaObject::Connection>& listeners() { return listeners_; }

signals:
    void linkReceived(const QStringList& args);

private:
    void onConnection();
    void deliver(const QStringList& args);

    QList<QStringList> pending_;
    std::weak_ptr<QMetaObject::Connection> listeners_;

    QPointer<QLocalServer> server_;
};

// The instance's channel, kept in its registry.
LinkInstanceChannel& linkInstanceChannel();
