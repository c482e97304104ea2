#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class Client;
class ConnectionManagerState;
class ServerModel;
class QVBoxLayout;

// The card of one incoming client: the header, the privilege board of a
// remote client that is still connected, and the panel of actions. It
// holds the client's record itself and rebuilds when the model changes.
class ConnectionCard : public QWidget {
    Q_OBJECT
public:
    ConnectionCard(std::shared_ptr<Client> client, ServerModel* server, ConnectionManagerState* cm, QWidget* parent = nullptr);

    const std::shared_ptr<Client>& client() const { return client_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* header();
    QWidget* board();
    QWidget* panel();
    QWidget* actionButton(const QString& button);

    std::shared_ptr<Client> client_;
    QPointer<ServerModel> server_;
    QPointer<ConnectionManagerState> cm_;
    QVBoxLayout* layout_ = nullptr;
    bool headerStarted_ = false;
};
