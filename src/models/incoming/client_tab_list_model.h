#pragma once

#include "client.h"
#include "observable.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

#include <memory>
#include <vector>

class ServerModel;
struct TabInfo;

// The connection manager's client tabs as a list, one row per tab in the
// strip's order, with the values of the client each tab stands for. The
// list follows the server model and its tab controller: an arrival inserts
// its row, a client that leaves removes its row, and a change announces
// only the rows whose values changed, with the roles that did; a reload that
// reorders the tabs starts the list over.
class ClientTabListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The client's connection id, for sorting and tests.
        UnderlyingDataRole = Qt::UserRole,
        PeerIdRole,
        ClientTypeRole, // ClientType as int
        AuthorizedRole,
        DisconnectedRole,
        InVoiceCallRole,
        IncomingVoiceCallRole,
        UnreadChatRole,
        SelectedRole,
        TabKeyRole, // the tab's key, the client's id as text
        UnseenRole, // arrived while the user typed to another client, not chosen since
    };

    explicit ClientTabListModel(ServerModel* server, QObject* parent = nullptr);
    ~ClientTabListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Compares the tabs and their clients with the rows and announces the
    // difference; the model calls it on every change it is told of.
    void sync();

private:
    // The values of a row as last announced.
    struct Shown {
        QString label;
        QString peerId;
        ClientType type = ClientType::remote;
        bool authorized = false;
        bool disconnected = false;
        bool inVoiceCall = false;
        bool incomingVoiceCall = false;
        int unread = 0;
        bool selected = false;
        bool unseen = false;
    };
    struct Row {
        QString key; // the tab's key, the client's id as text
        std::shared_ptr<Client> client; // null for a tab without a client
        Shown shown;
        rx::Subscription<int> unreadSub; // on client's count

        Row() = default;
        Row(Row&&) noexcept = default;
        // The subscription ends before the client it listens to can go.
        Row& operator=(Row&& other) noexcept
        {
            unreadSub = std::move(other.unreadSub);
            client = std::move(other.client);
            key = std::move(other.key);
            shown = std::move(other.shown);
            return *this;
        }
        ~Row() { unreadSub.reset(); }
    };
    // The rows the server model shows now, without subscriptions.
    std::vector<Row> current() const;
    Row rowOf(const TabInfo& tab, bool selected) const;
    static Shown shownOf(const TabInfo& tab, const Client* client, bool selected);
    // Follows a change of one tab (added at the end, or gone) and of the
    // rows' values; false when the tabs changed otherwise.
    bool followOneChange();
    static QVector<int> changedRoles(const Shown& before, const Shown& now);
    void watchUnread(Row& row);
    void unreadChanged(const QString& key);

    QPointer<ServerModel> server_;
    std::vector<Row> rows_;
    int stateSub_ = 0;
};
