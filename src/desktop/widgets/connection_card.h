#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class Client;
class ConnectionManagerState;
class ElidingLabel;
class QHBoxLayout;
class QLabel;
class ServerModel;

// The card of one incoming client: the header, the privilege board of a
// remote client that is still connected, and the panel of actions. It
// holds the client's record itself. Its widgets are made once; when the
// model changes, the card updates the texts, pictures and which buttons
// are shown, so a button lives as long as the card.
class ConnectionCard : public QWidget {
    Q_OBJECT
public:
    ConnectionCard(std::shared_ptr<Client> client, ServerModel* server, ConnectionManagerState* cm, QWidget* parent = nullptr);

    const std::shared_ptr<Client>& client() const { return client_; }
    // The card's button with that action name (shown or not), or null
    // while it was never offered.
    QWidget* button(const QString& action);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void build();
    void apply(bool force);
    QWidget* header();
    QWidget* board();
    QWidget* panel();
    QWidget* actionButton(const QString& button);
    QWidget* boardButton(const QString& tooltip, QLabel** face, QLabel** hoverFace);

    std::shared_ptr<Client> client_;
    QPointer<ServerModel> server_;
    QPointer<ConnectionManagerState> cm_;
    ElidingLabel* name_ = nullptr;
    ElidingLabel* peer_ = nullptr;
    QLabel* left_ = nullptr;
    QWidget* board_ = nullptr;
    QLabel* keyboardFace_ = nullptr;
    QLabel* keyboardHover_ = nullptr;
    QLabel* clipboardFace_ = nullptr;
    QLabel* clipboardHover_ = nullptr;
    QHash<QString, QWidget*> buttons_;
    QList<QHBoxLayout*> panelRows_;
    int keyboardShown_ = -1;
    int clipboardShown_ = -1;
    bool headerStarted_ = false;
    bool stale_ = true;
};
