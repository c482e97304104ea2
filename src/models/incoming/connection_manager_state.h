#pragma once

#include "client.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ChatModel;
class CmFileModel;
class ServerCorePort;
class ServerModel;

// What the connection-manager window decides, apart from its widgets: the
// tab-selection hook, the buttons of a client's card and what they do, the
// click guard on every button, and the window's close.
class ConnectionManagerState : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<ServerCorePort> core;
        std::function<qint64()> nowMs;
        std::function<QCoro::Task<>(int ms)> sleep;
        // The shell's "Disconnect all devices?" question.
        std::function<QCoro::Task<bool>()> confirmClose;
        // The close of the instance's global session aggregate.
        std::function<QCoro::Task<>()> closeFfi;
        // Lets the window close and closes it.
        std::function<void()> finishClose;
        // The title of the window for a client's device.
        std::function<QString(const QString& peerId)> windowName;
    };

    ConnectionManagerState(ServerModel& server, ChatModel& chat, CmFileModel& files, Services services, QObject* parent = nullptr);

    // Installs the hooks on the server model's tabs, marks the chat as the
    // connection manager's and reloads the client list.
    void start();
    void onTabSelected(const QString& key);

    // The card's actions by their labels, in the order they are shown.
    QStringList panelButtons(const Client& client) const;
    bool showsPrivilegeBoard(const Client& client) const;
    bool canElevate(const Client& client) const;
    // Runs the action of a card's button for the client; every press goes
    // through the click guard first.
    QCoro::Task<> press(std::shared_ptr<Client> client, QString button);

    // The click guard: true when the press is the user's own, i.e. more than
    // 120 ms after the last pointer move by remote input. A failed or
    // unreadable click time blocks the press.
    QCoro::Task<bool> checkClickTime(int connId);

    QCoro::Task<bool> handleWindowCloseButton();
    // The close request of the window: every client is disconnected and the
    // global aggregate closed before the window may go.
    QCoro::Task<> onCloseRequest();
    bool closing() const { return closing_; }

signals:
    // The privilege board changed a flag that the model does not announce.
    void boardChanged();

private:
    QCoro::Task<> runAction(std::shared_ptr<Client> client, QString button);
    void elevate(const Client& client);

    ServerModel& server_;
    ChatModel& chat_;
    CmFileModel& files_;
    Services services_;
    bool closing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~ConnectionManagerState() override;
};
