#pragma once

#include "client.h"
#include "client_list.h"
#include "desktop_tab_controller.h"
#include "id_text_editing_controller.h"
#include "observable.h"
#include "shown_texts.h"
#include "translate.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChatModel;
class CmFileModel;
class ModelTimers;
class QWidget;
class ServerCorePort;
class ServerWindowPort;

// This device's side of remote access: its ID and the password others
// connect with, the verification method and approval mode kept in the
// core's options, the start and stop of the service, and the incoming
// clients with one tab each. Views rebuild on changed().
class ServerModel : public QObject {
    Q_OBJECT
public:
    // What the model reaches outside itself. `sleep` waits that many
    // milliseconds (tests answer at once); `timers` run the poll and the
    // pending minimise (none: Qt's); `installEventListener` makes the
    // owning session's dispatcher the instance's fallback event handler.
    struct Services {
        std::shared_ptr<ServerCorePort> core;
        std::function<QCoro::Task<>(int ms)> sleep;
        std::function<void()> installEventListener;
        std::function<void()> releaseKeepAwake;
        Translate translate;
        std::shared_ptr<ModelTimers> timers;
    };

    // With `poll`, one poll runs once the core reports its options synced
    // and then every 500 ms. `services.core` is required; without a sleep
    // the model waits in real time.
    explicit ServerModel(Services services = {}, bool poll = true, QObject* parent = nullptr);
    ~ServerModel() override;

    // Set from "--hide": arrivals neither show nor raise the window.
    bool hideCm = false;
    bool showElevation = false;
    int statusNum = 0;
    QString temporaryPasswordLength;
    QString approveMode;
    int emptyTicks = 0;
    IDTextEditingController serverId;
    rx::Observable<QString> serverPasswd;
    std::shared_ptr<DesktopTabController> tabController = std::make_shared<DesktopTabController>(DesktopTabType::cm);
    // Changed through the model only: what a client that leaves kept is
    // given back as it leaves.
    ClientList clients;

    // The connection-manager instance binds its window; only then does the
    // poll check the client list and do the handlers move the window.
    void bindConnectionManager(std::shared_ptr<ServerWindowPort> window);
    bool isConnectionManager() const { return bool(window_); }
    ServerWindowPort* window() const { return window_.get(); }
    // The page's card of a client, put into the client's tab.
    std::function<QWidget*(std::shared_ptr<Client>)> cardBuilder;
    void setChatModel(ChatModel* chat) { chat_ = chat; }
    void setFileModel(CmFileModel* files) { files_ = files; }

    QString verificationMethod() const;
    // The method a stored "verification-method" option stands for: an
    // unknown or empty one is both passwords.
    static QString verificationMethodOf(const QString& stored);
    QCoro::Task<> setVerificationMethod(QString method);
    QCoro::Task<bool> setPermanentPassword(QString password);
    QCoro::Task<QString> permanentPassword();
    QCoro::Task<> fetchID();
    QCoro::Task<> updatePasswordModel();
    QCoro::Task<> startService();
    QCoro::Task<> stopService();

    // One poll; a poll that is still waiting for the core makes this one a
    // no-op, so slow answers do not pile up polls.
    QCoro::Task<> poll();

    QCoro::Task<> updateClientState();
    QCoro::Task<> checkClientList();
    void addConnection(const QVariantMap& event);
    void onClientRemove(const QVariantMap& event);
    void updateVoiceCallState(const QVariantMap& event);
    void setShowElevation(bool show);
    void sendLoginResponse(const std::shared_ptr<Client>& client, bool res);
    void switchKeyboard(const std::shared_ptr<Client>& client);
    void jumpTo(int id);
    QCoro::Task<> closeAll();

    std::shared_ptr<Client> clientById(int id) const { return clients.byId(id); }
    int indexOfClient(int id) const { return clients.indexOf(id); }
    // The first listed client of the device, or null.
    std::shared_ptr<Client> clientOfPeer(const QString& peerId) const { return clients.byPeer(peerId); }

    // The pending 3-second minimise after an authorised arrival. Pointer
    // activity in the window cancels it.
    bool cmHiddenTimerPending() const { return cmHiddenTimer_ != 0; }
    void cancelCmHiddenTimer();
    void setCmHiddenDelay(int ms) { cmHiddenMs_ = ms; }

    void notifyListeners() { emit changed(); }

signals:
    void changed();

private:
    QCoro::Task<> pollOnce();
    QCoro::Task<> firstPoll();
    void addTab(const std::shared_ptr<Client>& client, bool select = true);
    void removeClientAt(int index);
    void replaceClientAt(int index, const std::shared_ptr<Client>& client);
    // A client that is no longer listed: its conversation (unless another
    // connection of its device is listed), its transfer log and, once no
    // client is left, every log and the shown forms of the texts of all
    // that came.
    void release(const Client& gone);
    void releaseIfEmpty();
    bool userIsTyping() const;
    void showWindowUnlessHidden();
    void hideWindow();
    void moveWindow(bool shown);
    QCoro::Task<> moveWindowToLatest();

    Services services_;
    std::shared_ptr<ServerWindowPort> window_;
    ChatModel* chat_ = nullptr;
    CmFileModel* files_ = nullptr;
    QString verificationMethod_;
    // Entries of the core's last client list that did not decode, and the
    // ones already logged.
    int undecodableClients_ = 0;
    QSet<QString> loggedBadClients_;
    // Every reload and every arrival of a client names it again: its texts
    // are shown as decided the first time. Made anew once no client is
    // listed.
    std::optional<ShownTexts> shown_ {std::in_place};
    // Counts the arrivals and removals delivered and the lists reloaded:
    // the client-list check tells by it whether the list it asked about
    // is still the one shown.
    quint64 delivered_ = 0;
    // Ids of services_.timers; 0: not running.
    int pollTimer_ = 0;
    int cmHiddenTimer_ = 0;
    int cmHiddenMs_;
    bool polling_ = false;
    // The window moves one at a time: a show or hide asked for while one is
    // under way waits here, and only the latest one asked for is made.
    std::optional<bool> pendingShown_;
    bool movingWindow_ = false;
    // Guards the detached steps that outlive a call (next-turn actions).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
