#include "server_model.h"

#include "chat_model.h"
#include "cm_file_model.h"
#include "detached_task.h"
#include "message_key.h"
#include "outside_text.h"
#include "qt_model_timers.h"
#include "server_core_port.h"
#include "server_window_port.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <QtDebug>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

namespace {

constexpr int kPollMs = 500;
constexpr int kCmHiddenMs = 3000;
// The 13th empty check in a row closes the window: about 6.5 s of polls.
constexpr int kEmptyChecksBeforeClose = 12;
// An entry the window cannot read is logged this long at most.
constexpr int kMaxLoggedEntry = 2000;

const QString kUsePermanent = QStringLiteral("use-permanent-password");

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A tab label is one line, whatever the other side put into its name.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return text;
}

// Event values are texts; a number or bool that slipped through is taken
// in its text form.
bool eventText(const QVariantMap& event, const char* key, QString* out)
{
    const auto it = event.constFind(QLatin1String(key));
    if (it == event.constEnd() || it->isNull() || it->type() == QVariant::Map || it->type() == QVariant::List)
        return false;
    *out = it->toString();
    return true;
}

// The core lists a connection by its id. A listed record whose connection
// has ended, or that is another device's, stands for a connection that is
// over: an arrival on its id is a new client, not a change of that one.
bool isNewClientOn(const Client& listed, const Client& arriving)
{
    return listed.peerId != arriving.peerId || (listed.disconnected && !arriving.disconnected);
}

// The client record an event carries as JSON text under "client"; null with
// the reason when there is none or it does not read.
std::shared_ptr<Client> clientOfEvent(const QVariantMap& event, QString* why, ShownTexts& shown)
{
    QString text;
    if (!eventText(event, "client", &text)) {
        *why = QStringLiteral("no client in the event");
        return nullptr;
    }
    return Client::fromJsonText(text, why, &shown);
}

} // namespace

ServerModel::ServerModel(Services services, bool poll, QObject* parent) :
    QObject(parent),
    services_(std::move(services)),
    cmHiddenMs_(kCmHiddenMs)
{
    if (!services_.sleep)
        services_.sleep = [](int ms) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); };
    if (!services_.timers)
        services_.timers = std::make_shared<QtModelTimers>();
    const QString generating = services_.translate ? services_.translate(QStringLiteral("Generating ...")) : QStringLiteral("Generating ...");
    serverId.setText(generating);
    serverPasswd.set(generating);

    if (poll) {
        QTimer::singleShot(0, this, [this] { runDetached(firstPoll(), QStringLiteral("first poll")); });
        pollTimer_ = services_.timers->start(kPollMs, true, [this] { runDetached(this->poll(), QStringLiteral("poll")); });
    }
}

ServerModel::~ServerModel()
{
    *alive_ = false;
    if (pollTimer_)
        services_.timers->stop(pollTimer_);
    if (cmHiddenTimer_)
        services_.timers->stop(cmHiddenTimer_);
}

void ServerModel::bindConnectionManager(std::shared_ptr<ServerWindowPort> window)
{
    window_ = std::move(window);
}

QString ServerModel::verificationMethod() const
{
    return verificationMethodOf(verificationMethod_);
}

QString ServerModel::verificationMethodOf(const QString& stored)
{
    if (stored == QLatin1String("use-temporary-password") || stored == kUsePermanent || stored == QLatin1String("use-both-passwords"))
        return stored;
    return QStringLiteral("use-both-passwords");
}

QCoro::Task<> ServerModel::setVerificationMethod(QString method)
{
    co_await services_.core->mainSetOption(QStringLiteral("verification-method"), method);
    if (method != kUsePermanent) {
        // "allow-hide-cm" off is stored as the empty text.
        co_await services_.core->mainSetOption(QStringLiteral("allow-hide-cm"), QString());
    }
}

QCoro::Task<bool> ServerModel::setPermanentPassword(QString password)
{
    co_await services_.core->mainSetPermanentPassword(password);
    co_await services_.sleep(500);
    const QString stored = co_await services_.core->mainGetPermanentPassword();
    co_return stored == password;
}

QCoro::Task<QString> ServerModel::permanentPassword()
{
    co_return co_await services_.core->mainGetPermanentPassword();
}

QCoro::Task<> ServerModel::fetchID()
{
    const QString id = co_await services_.core->mainGetMyId();
    if (id != serverId.id()) {
        serverId.setId(id);
        notifyListeners();
    }
}

QCoro::Task<> ServerModel::firstPoll()
{
    // A session's aggregate may go while the core answers.
    const auto alive = alive_;
    const auto core = services_.core;
    const bool synced = co_await core->optionSynced();
    if (synced && *alive)
        co_await poll();
}

QCoro::Task<> ServerModel::poll()
{
    if (polling_)
        co_return;
    polling_ = true;
    // The model may go while the core answers; then nothing of it is left to reset.
    const auto alive = alive_;
    try {
        co_await pollOnce();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("poll failed: ") + errorText(e);
    }
    if (*alive)
        polling_ = false;
}

QCoro::Task<> ServerModel::pollOnce()
{
    const auto alive = alive_;
    const auto core = services_.core;
    const QString status = co_await core->mainGetConnectStatus();
    if (!*alive)
        co_return;
    const QJsonDocument doc = QJsonDocument::fromJson(status.toUtf8());
    const QJsonValue num = doc.object().value(QLatin1String("status_num"));
    if (!doc.isObject() || !num.isDouble() || num.toDouble() != std::floor(num.toDouble())) {
        qDebug().noquote() << QStringLiteral("connect status without an integer status_num: ") + status;
        co_return;
    }
    if (num.toInt() != statusNum) {
        statusNum = num.toInt();
        notifyListeners();
    }
    if (window_) {
        co_await checkClientList();
        if (!*alive)
            co_return;
    }
    runDetached(updatePasswordModel(), QStringLiteral("updatePasswordModel"));
}

QCoro::Task<> ServerModel::updatePasswordModel()
{
    // The port is held here: the model may go while the core answers.
    const auto core = services_.core;
    const auto alive = alive_;
    const QString temporary = co_await core->mainGetTemporaryPassword();
    const QString method = co_await core->mainGetOption(QStringLiteral("verification-method"));
    const QString length = co_await core->mainGetOption(QStringLiteral("temporary-password-length"));
    const QString approve = co_await core->mainGetOption(QStringLiteral("approve-mode"));
    const QString stopService = co_await core->mainGetOption(QStringLiteral("stop-service"));
    if (!*alive)
        co_return;
    bool changed = false;
    if (approve != approveMode) {
        approveMode = approve;
        changed = true;
    }
    const QString before = serverPasswd.value();
    // "stop-service" is on exactly when it reads "Y".
    if (stopService == QLatin1String("Y") || method == kUsePermanent || approveMode == QLatin1String("click"))
        serverPasswd.set(QStringLiteral("-"));
    else if (!temporary.isEmpty() && temporary != serverPasswd.value())
        serverPasswd.set(temporary);
    if (serverPasswd.value() != before)
        changed = true;
    if (method != verificationMethod_) {
        verificationMethod_ = method;
        changed = true;
    }
    if (length != temporaryPasswordLength) {
        // The first read only records the length; each later change gets a
        // password of the new length.
        if (!temporaryPasswordLength.isEmpty())
            runDetached(core->mainUpdateTemporaryPassword(), QStringLiteral("mainUpdateTemporaryPassword"));
        temporaryPasswordLength = length;
        notifyListeners();
    } else if (changed) {
        notifyListeners();
    }
}

QCoro::Task<> ServerModel::startService()
{
    notifyListeners();
    if (services_.installEventListener)
        services_.installEventListener();
    co_await services_.core->mainStartService();
    runDetached(updateClientState(), QStringLiteral("updateClientState"));
}

QCoro::Task<> ServerModel::stopService()
{
    runDetached(closeAll(), QStringLiteral("closeAll"));
    co_await services_.core->mainStopService();
    notifyListeners();
    if (services_.releaseKeepAwake)
        services_.releaseKeepAwake();
}

// ---- clients ----

void ServerModel::showWindowUnlessHidden()
{
    if (!hideCm)
        moveWindow(true);
}

void ServerModel::hideWindow()
{
    moveWindow(false);
}

void ServerModel::moveWindow(bool shown)
{
    if (!window_)
        return;
    pendingShown_ = shown;
    if (!movingWindow_)
        runDetached(moveWindowToLatest(), QStringLiteral("moveCmWindow"));
}

QCoro::Task<> ServerModel::moveWindowToLatest()
{
    // Moves that overlapped at their waits could end in an older one: a
    // hide landing after the show for the clients that came since.
    const auto alive = alive_;
    const auto window = window_;
    movingWindow_ = true;
    while (pendingShown_) {
        const bool shown = *std::exchange(pendingShown_, std::nullopt);
        try {
            if (shown)
                co_await window->showCmWindow();
            else
                co_await window->hideCmWindow();
        } catch (const std::exception& e) {
            qDebug().noquote() << (shown ? QStringLiteral("showCmWindow failed: ") : QStringLiteral("hideCmWindow failed: ")) + errorText(e);
        }
        if (!*alive)
            co_return;
    }
    movingWindow_ = false;
}

QCoro::Task<> ServerModel::updateClientState()
{
    const auto alive = alive_;
    const quint64 asked = delivered_;
    const QString text = co_await services_.core->cmGetClientsState();
    if (!*alive)
        co_return;
    // An arrival, a removal or another reload that came while this list was
    // on its way may be newer than the list: applied, it would take back
    // clients that are there, and hide their window. The next client-list
    // check tells whether the list is still out of step.
    if (delivered_ != asked)
        co_return;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (!doc.isArray()) {
        const QString why = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a list");
        qDebug().noquote() << QStringLiteral("Failed to decode clientsJson: '") + cappedText(text, kMaxOutsideLine) + QStringLiteral("', error ") + why;
        co_return;
    }
    const size_t before = clients.size();
    ++delivered_;
    // A user typing to a client keeps that client's tab; the others come
    // in behind it as arrivals.
    const bool typing = userIsTyping();
    const std::optional<QString> selectedBefore = tabController->selectedKey();
    ClientList previous = std::move(clients);
    clients.clear();
    tabController->clear();
    undecodableClients_ = 0;
    QSet<QString> bad;
    for (const QJsonValue& item : doc.array()) {
        QString why;
        auto client = item.isObject() ? Client::fromJson(item.toObject(), &why, &*shown_) : nullptr;
        if (!client) {
            if (!item.isObject())
                why = QStringLiteral("not a JSON object");
            // Skipped, but counted: the client-list check compares the
            // core's count with all entries, or it would reload for ever.
            ++undecodableClients_;
            const QString itemText = QString::fromUtf8(QJsonDocument(QJsonArray {item}).toJson(QJsonDocument::Compact));
            const QString entry = itemText.mid(1, itemText.size() - 2);
            bad.insert(entry);
            // Once per entry, not at every reload.
            if (!loggedBadClients_.contains(entry))
                qDebug().noquote() << QStringLiteral("Failed to decode clientJson '") + entry.left(kMaxLoggedEntry) + QStringLiteral("', error ") + why;
            continue;
        }
        const auto old = previous.byId(client->id);
        const bool same = old && !isNewClientOn(*old, *client);
        if (old && !same && chat_)
            chat_->forgetDraft(MessageKey {old->peerId, old->id});
        client->unseen = same ? old->unseen : typing;
        clients.push_back(client);
        addTab(client, !typing);
    }
    if (typing && tabController->length() > 0) {
        const int kept = selectedBefore ? tabController->indexOf(*selectedBefore) : -1;
        tabController->jumpTo(kept >= 0 ? kept : tabController->length() - 1, false);
    }
    if (const std::optional<QString> shown = tabController->selectedKey()) {
        if (const auto c = clientById(shown->toInt()))
            c->unseen = false;
    }
    loggedBadClients_ = bad;
    // The clients the core no longer lists, and the connections an id now
    // names anew, have left.
    for (const auto& old : previous) {
        const auto now = clients.byId(old->id);
        if (!now || isNewClientOn(*old, *now))
            release(*old);
    }
    releaseIfEmpty();
    if (window_) {
        if (clients.empty())
            hideWindow();
        else
            showWindowUnlessHidden();
    }
    if (clients.size() != before)
        notifyListeners();
}

QCoro::Task<> ServerModel::checkClientList()
{
    const auto alive = alive_;
    const quint64 asked = delivered_;
    const std::optional<QString> answer = co_await services_.core->cmCheckClientsLength(int(clients.size()) + undecodableClients_);
    if (!*alive)
        co_return;
    if (answer) {
        // The core counts a client before its event reaches this window: a
        // burst of arrivals that came while the check was on its way was
        // counted by the core and not in the number sent. The next check
        // sends the list they made; only a list that nothing changed since
        // the question is truly out of step.
        if (delivered_ != asked)
            co_return;
        qDebug() << "clients not match!";
        runDetached(updateClientState(), QStringLiteral("updateClientState"));
        co_return;
    }
    if (!clients.empty()) {
        emptyTicks = 0;
        showWindowUnlessHidden();
        co_return;
    }
    hideWindow();
    const int previous = emptyTicks++;
    if (previous == kEmptyChecksBeforeClose && window_)
        window_->close();
}

bool ServerModel::userIsTyping() const
{
    return chat_ && chat_->userIsTyping();
}

void ServerModel::addTab(const std::shared_ptr<Client>& client, bool select)
{
    TabInfo tab;
    tab.key = QString::number(client->id);
    tab.label = oneLine(client->name);
    tab.closable = false;
    if (tabController->indexOf(tab.key) < 0 && cardBuilder)
        tab.page = cardBuilder(client);
    tabController->add(tab, select);
    if (window_ && !hideCm) {
        const auto alive = alive_;
        QTimer::singleShot(0, this, [this, alive] {
            // Bringing the window forward shows it: not once the clients
            // left and it was hidden.
            if (*alive && window_ && !clients.empty())
                runDetached(window_->windowOnTop(std::nullopt), QStringLiteral("windowOnTop"));
        });
    }
    // One pending minimise at a time: a later authorised arrival restarts it.
    if (client->authorized && window_ && !hideCm) {
        if (cmHiddenTimer_)
            services_.timers->stop(cmHiddenTimer_);
        cmHiddenTimer_ = services_.timers->start(cmHiddenMs_, false, [this] {
            cmHiddenTimer_ = 0;
            // Not from under the hands of a user typing a message, and not
            // once the clients left: minimising a hidden window shows it.
            if (!hideCm && window_ && !clients.empty() && !userIsTyping())
                window_->minimize();
        });
    }
    if (chat_)
        chat_->updateConnIdOfKey(MessageKey {client->peerId, client->id});
}

void ServerModel::cancelCmHiddenTimer()
{
    if (cmHiddenTimer_) {
        services_.timers->stop(cmHiddenTimer_);
        cmHiddenTimer_ = 0;
        qDebug() << "CM hidden timer has been canceled";
    }
}

void ServerModel::removeClientAt(int index)
{
    const std::shared_ptr<Client> gone = clients.takeAt(size_t(index));
    // By key: the tab list and the client list need not line up (a tab that
    // was already there, a reload in between).
    const int tab = tabController->indexOf(QString::number(gone->id));
    if (tab >= 0)
        tabController->remove(tab);
    release(*gone);
}

void ServerModel::release(const Client& gone)
{
    // The conversation is the device's: a connection of it that is still
    // listed (the one that replaced an ended one) keeps it.
    if (chat_ && !clientOfPeer(gone.peerId))
        chat_->forgetConversation(MessageKey {gone.peerId, gone.id});
    if (files_)
        files_->forgetClient(gone.id);
}

void ServerModel::releaseIfEmpty()
{
    if (!clients.empty())
        return;
    shown_.emplace();
    if (files_)
        files_->forgetAllClients();
}

void ServerModel::replaceClientAt(int index, const std::shared_ptr<Client>& client)
{
    const std::shared_ptr<Client> old = clients[size_t(index)];
    clients.replace(size_t(index), client);
    // What was typed for the ended connection is not for the new client,
    // nor are its jobs.
    if (chat_)
        chat_->forgetDraft(MessageKey {old->peerId, old->id});
    release(*old);
    // A card holds its client's record: the new client gets a card of its own.
    TabInfo tab;
    tab.key = QString::number(client->id);
    tab.label = oneLine(client->name);
    tab.closable = false;
    if (cardBuilder)
        tab.page = cardBuilder(client);
    tabController->replace(tab);
}

void ServerModel::addConnection(const QVariantMap& event)
{
    ++delivered_;
    QString why;
    const std::shared_ptr<Client> client = clientOfEvent(event, &why, *shown_);
    if (!client) {
        qDebug().noquote() << QStringLiteral("Failed to call loginRequest,error:") + why;
        return;
    }
    // While the user types to one client, an arrival only shows in its tab:
    // the input stays with the conversation it is typed for.
    const bool typing = userIsTyping();
    const int index = indexOfClient(client->id);
    std::shared_ptr<Client> listed = index >= 0 ? clients[size_t(index)] : nullptr;
    if (listed && isNewClientOn(*listed, *client)) {
        replaceClientAt(index, client);
        listed = nullptr;
    } else if (client->authorized) {
        if (listed)
            listed->authorized = true;
        else
            clients.push_back(client);
    } else {
        if (listed)
            return;
        clients.push_back(client);
    }
    const std::shared_ptr<Client>& arrived = listed ? listed : client;
    addTab(arrived, !typing);
    if (typing && tabController->selectedKey() != QString::number(arrived->id))
        arrived->unseen = true;
    // A device that reconnects replaces its ended connection. Only a
    // device listed more than once has one to look for.
    if (clients.countOfPeer(client->peerId) > 1) {
        for (size_t i = 0; i < clients.size(); ++i) {
            if (clients[i]->disconnected && clients[i]->peerId == client->peerId && clients[i]->id != client->id) {
                removeClientAt(int(i));
                break;
            }
        }
    }
    showWindowUnlessHidden();
    notifyListeners();
}

void ServerModel::onClientRemove(const QVariantMap& event)
{
    ++delivered_;
    QString idText;
    QString closeText;
    if (!eventText(event, "id", &idText) || !eventText(event, "close", &closeText)) {
        qDebug() << "onClientRemove failed,error: missing id or close";
        return;
    }
    bool ok = false;
    const int id = idText.toInt(&ok);
    if (!ok) {
        qDebug().noquote() << QStringLiteral("onClientRemove failed,error: not an id: ") + cappedText(idText, kMaxOutsideLine);
        return;
    }
    const int index = indexOfClient(id);
    if (index >= 0) {
        if (closeText == QLatin1String("true"))
            removeClientAt(index);
        else
            clients[size_t(index)]->disconnected = true;
    }
    releaseIfEmpty();
    if (window_ && clients.empty())
        hideWindow();
    notifyListeners();
}

void ServerModel::updateVoiceCallState(const QVariantMap& event)
{
    QString why;
    const std::shared_ptr<Client> client = clientOfEvent(event, &why, *shown_);
    if (!client) {
        qDebug().noquote() << QStringLiteral("updateVoiceCallState failed: ") + why;
        return;
    }
    const auto listed = clientById(client->id);
    if (!listed)
        return;
    listed->inVoiceCall = client->inVoiceCall;
    listed->incomingVoiceCall = client->incomingVoiceCall;
    if (client->incomingVoiceCall && window_) {
        // A voice-call request raises the window even with "--hide".
        const auto alive = alive_;
        QTimer::singleShot(0, this, [this, alive] {
            if (*alive && window_)
                runDetached(window_->windowOnTop(std::nullopt), QStringLiteral("windowOnTop"));
        });
    }
    notifyListeners();
}

void ServerModel::setShowElevation(bool show)
{
    if (show == showElevation)
        return;
    showElevation = show;
    notifyListeners();
}

void ServerModel::sendLoginResponse(const std::shared_ptr<Client>& client, bool res)
{
    runDetached(services_.core->cmLoginRes(client->id, res), QStringLiteral("cmLoginRes"));
    client->authorized = true;
    notifyListeners();
}

void ServerModel::switchKeyboard(const std::shared_ptr<Client>& client)
{
    const bool enabled = !client->keyboard;
    runDetached(services_.core->cmSwitchPermission(client->id, enabled), QStringLiteral("cmSwitchPermission"));
    client->keyboard = enabled;
}

void ServerModel::jumpTo(int id)
{
    const int index = tabController->indexOf(QString::number(id));
    if (index >= 0 && indexOfClient(id) >= 0)
        tabController->jumpTo(index);
}

QCoro::Task<> ServerModel::closeAll()
{
    const auto alive = alive_;
    std::vector<QCoro::Task<>> calls;
    for (const auto& c : clients)
        calls.push_back(runDetachedTask(services_.core->cmCloseConnection(c->id), QStringLiteral("cmCloseConnection")));
    for (auto& call : calls)
        co_await call;
    if (!*alive)
        co_return;
    const ClientList gone = std::move(clients);
    clients.clear();
    tabController->clear();
    for (const auto& c : gone)
        release(*c);
    releaseIfEmpty();
}
