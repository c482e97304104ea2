/*
 * Holds the connection-manager window's decisions on top of the server, chat and file-log models.
 * start() hooks the server's tab controller, so selecting a tab switches the chat, clears the
 * unseen mark, retitles the window and points the file log at that client. A card's buttons come
 * from panelButtons(). A press first passes checkClickTime() and only then reaches runAction(),
 * which maps the label to a core call. Work that may finish after this object is destroyed checks
 * the shared alive_ flag, which the destructor clears. onCloseRequest() runs once, guarded by
 * closing_.
 */
#include "connection_manager_state.h"

#include "chat_model.h"
#include "cm_file_model.h"
#include "detached_task.h"
#include "message_key.h"
#include "server_core_port.h"
#include "server_model.h"
#include "server_window_port.h"

#include <QDateTime>
#include <QTimer>
#include <QtDebug>

#include <cmath>

namespace {
// Used twice: as the wait after asking the core to check the click, and as the least gap between
// the press and the click time the core reports.
constexpr int kClickGuardMs = 120;
} // namespace

ConnectionManagerState::ConnectionManagerState(ServerModel& server, ChatModel& chat, CmFileModel& files, Services services, QObject* parent) :
    QObject(parent),
    server_(server),
    chat_(chat),
    files_(files),
    services_(std::move(services))
{
    // The default clock is wall-clock epoch milliseconds, and the default sleep finishes at once,
    // so the guard waits only when a sleep is supplied.
    if (!services_.nowMs)
        services_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!services_.sleep)
        services_.sleep = [](int) -> QCoro::Task<> { co_return; };
}

ConnectionManagerState::~ConnectionManagerState()
{
    *alive_ = false;
}

void ConnectionManagerState::start()
{
    // Removing the last tab closes the window.
    server_.tabController->onRemoved = [this](int, const QString&) {
        if (server_.tabController->length() == 0 && server_.window())
            server_.window()->close();
    };
    server_.tabController->onSelected = [this](const QString& key) { onTabSelected(key); };
    chat_.isConnManager = true;
    runDetached(server_.updateClientState(), QStringLiteral("updateClientState"));
}

void ConnectionManagerState::onTabSelected(const QString& key)
{
    // A tab key is the client's connection id as decimal text. A key that does not parse, or names
    // no listed client, changes nothing.
    bool ok = false;
    const int id = key.toInt(&ok);
    const auto client = ok ? server_.clientById(id) : nullptr;
    if (!client)
        return;
    const MessageKey chatKey {client->peerId, client->id};
    chat_.changeCurrentKey(chatKey);
    // Listeners are told only when the unseen flag actually flips.
    if (client->unseen) {
        client->unseen = false;
        server_.notifyListeners();
    }
    // The unread reset and the chat page wait for the next event-loop turn. The captured alive
    // flag makes the callback do nothing once this state is destroyed.
    if (client->unreadChatCount.value() > 0) {
        const auto alive = alive_;
        QTimer::singleShot(0, this, [this, alive, client, chatKey] {
            if (!*alive)
                return;
            client->unreadChatCount.set(0);
            runDetached(chat_.showChatPage(chatKey), QStringLiteral("showChatPage"));
        });
    }
    if (server_.window() && services_.windowName)
        server_.window()->setTitle(services_.windowName(client->peerId));
    files_.updateCurrentClientId(client->id);
}

bool ConnectionManagerState::canElevate(const Client& client) const
{
    // Elevation is offered only when a core is bound, the core says it can elevate, the server
    // shows elevation, and the client is remote.
    return services_.core && services_.core->cmCanElevate() && server_.showElevation && client.type_() == ClientType::remote;
}

bool ConnectionManagerState::showsPrivilegeBoard(const Client& client) const
{
    return client.type_() == ClientType::remote && !client.disconnected;
}

QStringList ConnectionManagerState::panelButtons(const Client& client) const
{
    QStringList out;
    // In password approval mode, both accept buttons are left out, so an unauthorised client shows
    // only Cancel. In another mode, with elevation possible, it shows Accept and Elevate, Accept,
    // Cancel.
    const bool byPassword = server_.approveMode == QLatin1String("password");
    // A client that has left, let in or not, can only be closed: an answer
    // to its request would go to an ended connection.
    if (client.disconnected)
        return {QStringLiteral("Close")};
    if (!client.authorized) {
        if (canElevate(client) && !byPassword)
            out << QStringLiteral("Accept and Elevate");
        if (!byPassword)
            out << QStringLiteral("Accept");
        out << QStringLiteral("Cancel");
        return out;
    }
    // An authorised client gets its voice, switch and elevate buttons as they apply, and always
    // ends with Disconnect.
    if (client.inVoiceCall)
        out << QStringLiteral("Stop voice call");
    if (client.incomingVoiceCall)
        out << QStringLiteral("Accept call") << QStringLiteral("Dismiss");
    if (client.fromSwitch)
        out << QStringLiteral("Switch Sides");
    if (canElevate(client))
        out << QStringLiteral("Elevate");
    out << QStringLiteral("Disconnect");
    return out;
}

QCoro::Task<bool> ConnectionManagerState::checkClickTime(int connId)
{
    // The press time is taken before the guard's wait. For example, with t = 10000 a click time of
    // 9850 gives 150 > 120 and allows the press, while 9900 gives 100 and blocks it.
    const qint64 t = services_.nowMs();
    try {
        co_await services_.core->cmCheckClickTime(connId);
        co_await services_.sleep(kClickGuardMs);
        const double clickTime = co_await services_.core->cmGetClickTime();
        // A NaN click time counts as unreadable and blocks the press.
        if (std::isnan(clickTime))
            co_return false;
        co_return double(t) - clickTime > double(kClickGuardMs);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("click guard failed, the press is dropped: ") + QString::fromUtf8(e.what());
        co_return false;
    }
}

QCoro::Task<> ConnectionManagerState::press(std::shared_ptr<Client> client, QString button)
{
    // Taken before the await, so a state destroyed during the guard runs no action.
    const auto alive = alive_;
    const bool allowed = co_await checkClickTime(client->id);
    if (!allowed || !*alive)
        co_return;
    co_await runAction(std::move(client), std::move(button));
}

void ConnectionManagerState::elevate(const Client& client)
{
    server_.setShowElevation(false);
    runDetached(services_.core->cmElevatePortable(client.id), QStringLiteral("cmElevatePortable"));
}

QCoro::Task<> ConnectionManagerState::runAction(std::shared_ptr<Client> client, QString button)
{
    ServerCorePort& core = *services_.core;
    ServerWindowPort* window = server_.window();
    const int id = client->id;
    // An accept sent for a connection that ended would answer nothing, so only these two labels
    // are checked against disconnected.
    const bool answer = button == QLatin1String("Accept and Elevate") || button == QLatin1String("Accept");
    if (answer && client->disconnected) {
        // The client left while the press waited for the click guard.
        qDebug().noquote() << QStringLiteral("%1 dropped: connection %2 has ended").arg(button).arg(id);
        co_return;
    }
    if (button == QLatin1String("Accept and Elevate")) {
        server_.sendLoginResponse(client, true);
        elevate(*client);
        if (window)
            window->minimize();
    } else if (button == QLatin1String("Accept")) {
        server_.sendLoginResponse(client, true);
        if (window)
            window->minimize();
    } else if (button == QLatin1String("Cancel") || button == QLatin1String("Disconnect") || button == QStringLiteral("关闭远程")) {
        runDetached(core.cmCloseConnection(id), QStringLiteral("cmCloseConnection"));
    } else if (button == QLatin1String("Stop voice call")) {
        runDetached(core.cmCloseVoiceCall(id), QStringLiteral("cmCloseVoiceCall"));
    } else if (button == QLatin1String("Accept call")) {
        runDetached(core.cmHandleIncomingVoiceCall(id, true), QStringLiteral("cmHandleIncomingVoiceCall"));
    } else if (button == QLatin1String("Dismiss")) {
        runDetached(core.cmHandleIncomingVoiceCall(id, false), QStringLiteral("cmHandleIncomingVoiceCall"));
    } else if (button == QLatin1String("Switch Sides")) {
        runDetached(core.cmSwitchBack(id), QStringLiteral("cmSwitchBack"));
    } else if (button == QLatin1String("Elevate")) {
        elevate(*client);
        if (window)
            window->minimize();
    } else if (button == QLatin1String("Close")) {
        // The alive flag is captured here because the window decision comes after two awaits. The
        // window closes only when the core reports zero clients left.
        const auto alive = alive_;
        co_await core.cmRemoveDisconnectedConnection(id);
        const int left = co_await core.cmGetClientsLength();
        if (*alive && left == 0 && window)
            window->close();
    } else if (button == QStringLiteral("聊天")) {
        co_await chat_.toggleCMSidePage();
    } else if (button == QStringLiteral("键盘鼠标权限")) {
        server_.switchKeyboard(client);
        emit boardChanged();
    }
}

QCoro::Task<bool> ConnectionManagerState::handleWindowCloseButton()
{
    bool close = true;
    // Confirmation is asked only with two or more tabs. Without a confirmClose service the close
    // goes ahead.
    if (server_.tabController->length() >= 2) {
        const QString option = services_.core->mainGetLocalOption(QStringLiteral("enable-confirm-closing-tabs"));
        // An "enable-" option is on unless it reads "N".
        if (option != QLatin1String("N") && services_.confirmClose)
            close = co_await services_.confirmClose();
    }
    if (close && server_.window())
        server_.window()->close();
    co_return close;
}

QCoro::Task<> ConnectionManagerState::onCloseRequest()
{
    // closing_ is never reset, so every later request is a no-op.
    if (closing_)
        co_return;
    closing_ = true;
    const auto alive = alive_;
    // Both tasks start before either is awaited, so they run at the same time. A missing closeFfi
    // becomes an empty task.
    auto clients = runDetachedTask(server_.closeAll(), QStringLiteral("closeAll"));
    auto ffi = runDetachedTask(
        services_.closeFfi ? services_.closeFfi() : []() -> QCoro::Task<> { co_return; }(), QStringLiteral("close"));
    co_await clients;
    co_await ffi;
    // finishClose runs only if this state still exists after both awaits.
    if (*alive && services_.finishClose)
        services_.finishClose();
}
