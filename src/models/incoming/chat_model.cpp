/*
 * Implements the chat for both sides of a session. Conversations sit in a list in storage order,
 * with a hash from key to list position for lookup, and the drafts of conversations that are not
 * current sit in a vector. Outgoing text goes through send() and incoming text through receive();
 * both end in insertMessage(), which filters the text and emits messagesChanged. receive() and the
 * page toggles are coroutines that keep a shared alive flag, so work resumed after the model is
 * destroyed stops. The overlay and the connection manager's side page are driven through bound
 * functions and the server window port.
 */
#include "chat_model.h"

#include "desktop_tab_controller.h"
#include "detached_task.h"
#include "ffi.h"
#include "middle_layer_state.h"
#include "outside_text.h"
#include "peer_state.h"
#include "pressed_keys.h"
#include "server_core_port.h"
#include "server_model.h"
#include "server_window_port.h"

#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace {

// The connection manager's window size without and with the chat side page, then the chat
// overlay's default position and size.
constexpr QSize kCmSize {300, 490};
constexpr QSize kCmWithSidePageSize {700, 490};
constexpr QPoint kChatWindowPos {20, 80};
constexpr QSize kChatWindowSize {320, 400};
// A key within this long before counts as typing, even between words.
constexpr qint64 kTypingMs = 1000;

// Each model gets a fresh random own id, which OwnStyleRole compares authors against. The name
// "Me" is translated when a translator is set.
ChatUser makeMe(const ChatModel::Services& s)
{
    const QString me = QStringLiteral("Me");
    return ChatUser {QUuid::createUuid().toString(QUuid::WithoutBraces), s.translate ? s.translate(me) : me};
}

} // namespace

ChatModel::ChatModel(QUuid id, Services services, QObject* parent) :
    QObject(parent),
    sessionId(id),
    me(makeMe(services)),
    services_(std::move(services))
{
    // A default clock, so every later services_.now() call can run without a check.
    if (!services_.now)
        services_.now = [] { return QDateTime::currentDateTime(); };
}

namespace {

// Without a living owner, a random session id stands in.
QUuid sessionOf(const std::weak_ptr<FFI>& owner)
{
    const auto ffi = owner.lock();
    return ffi ? ffi->sessionId : QUuid::createUuid();
}

// The owner's core, and the tabs and window that show it.
ChatModel::Services ownerServices(const std::weak_ptr<FFI>& owner)
{
    ChatModel::Services s;
    const auto ffi = owner.lock();
    if (ffi) {
        s.core = ffi->ports().server;
        s.windowTabs = ffi->ports().windowTabs;
        if (const auto window = ffi->ports().chatWindow) {
            s.isWindowMaximized = [window] { return window->isMaximized(); };
            s.bringWindowOnTop = [window] { return window->bringOnTop(); };
        }
    }
    return s;
}

} // namespace

ChatModel::ChatModel(std::weak_ptr<FFI> owner) :
    ChatModel(sessionOf(owner), ownerServices(owner))
{
    owner_ = std::move(owner);
    // The controlling side talks with the session's peer, in the window
    // whose tabs show it.
    const std::weak_ptr<FFI> weak = owner_;
    // Each lambda holds a weak copy, so the model does not keep the session alive. Once the
    // session is gone, they return empty text or do nothing.
    services_.peerId = [weak] {
        const auto ffi = weak.lock();
        return ffi ? ffi->id : QString();
    };
    services_.peerUserName = [weak] {
        const auto ffi = weak.lock();
        return ffi ? ffi->ffiModel->pi.username : QString();
    };
    services_.raiseUnreadCount = [weak] {
        const auto ffi = weak.lock();
        if (const auto count = ffi ? UnreadChatCountState::find(ffi->id) : nullptr)
            count->set(count->value() + 1);
    };
}

ServerModel* ChatModel::server() const
{
    // A server model set with setServerModel takes precedence over the owner's.
    if (server_)
        return server_;
    const auto ffi = owner_.lock();
    return ffi ? ffi->serverModel.get() : nullptr;
}

// Clearing the shared alive flag stops pending coroutines and the focus timer when they resume.
// The overlay listener is removed because it captures this.
ChatModel::~ChatModel()
{
    *alive_ = false;
    // The overlay state may outlive the model.
    if (overlayState_)
        overlayState_->removeMiddleBlockedListener(overlayListener_);
}

MessageBody* ChatModel::find(const MessageKey& key)
{
    const auto it = byKey_.constFind(key);
    return it == byKey_.constEnd() ? nullptr : &(*it)->second;
}

// QHash::insert would replace the entry of a key already stored while the old element stayed in
// the list, so both callers check find() first.
MessageBody& ChatModel::store(const MessageKey& key, MessageBody body)
{
    messages_.emplace_back(key, std::move(body));
    byKey_.insert(key, std::prev(messages_.end()));
    return messages_.back().second;
}

QString ChatModel::draft(const MessageKey& key) const
{
    // The current conversation's draft lives in the input, not in drafts_.
    if (key == currentKey)
        return textController.value();
    for (const auto& [k, text] : drafts_) {
        if (k == key)
            return text;
    }
    return QString();
}

void ChatModel::setCurrentKey(const MessageKey& key)
{
    // Keys that compare equal can differ in connection id (updateConnIdOfKey finds one by the
    // other), so the assignment takes over the new id.
    if (key == currentKey) {
        currentKey = key;
        return;
    }
    const auto stored = [this](const MessageKey& k) {
        return std::find_if(drafts_.begin(), drafts_.end(), [&k](const auto& d) { return d.first == k; });
    };
    // What was typed for the conversation left stays with it.
    const QString typed = textController.value();
    // An empty input removes the stored draft instead of keeping an empty one, so drafts_ holds
    // only non-empty texts.
    if (auto it = stored(currentKey); it != drafts_.end()) {
        if (typed.isEmpty())
            drafts_.erase(it);
        else
            it->second = typed;
    } else if (!typed.isEmpty()) {
        drafts_.emplace_back(currentKey, typed);
    }
    currentKey = key;
    QString next;
    // The draft moves into the input and leaves drafts_, since the current draft lives in the
    // input.
    if (auto it = stored(key); it != drafts_.end()) {
        next = std::move(it->second);
        drafts_.erase(it);
    }
    textController.set(next);
}

bool ChatModel::userIsTyping() const
{
    if (inputHasFocus && inputHasFocus() && !textController.value().isEmpty())
        return true;
    if (!lastKeyAt_)
        return false;
    // A key 400 ms ago gives age 400, below 1000, so the user is typing. A negative age, from a
    // clock set back, does not count.
    const qint64 age = lastKeyAt_->msecsTo(services_.now());
    return age >= 0 && age < kTypingMs;
}

void ChatModel::forgetDraft(const MessageKey& key)
{
    // For the current conversation the input is the draft, so clearing it drops the draft.
    if (key == currentKey) {
        textController.set(QString());
        return;
    }
    drafts_.erase(std::remove_if(drafts_.begin(), drafts_.end(), [&key](const auto& d) { return d.first == key; }), drafts_.end());
}

const MessageBody* ChatModel::messages(const MessageKey& key) const
{
    const auto it = byKey_.constFind(key);
    return it == byKey_.constEnd() ? nullptr : &(*it)->second;
}

void ChatModel::forgetConversation(const MessageKey& key)
{
    // This is read before forgetDraft, which clears the input but leaves currentKey as it is.
    const bool current = key == currentKey;
    forgetDraft(key);
    const auto it = byKey_.find(key);
    const bool stored = it != byKey_.end();
    if (stored) {
        // Erasing through the stored iterator keeps every other position in byKey_ valid, because
        // std::list erase invalidates only the erased node.
        messages_.erase(*it);
        byKey_.erase(it);
    }
    if (messages_.empty())
        shown_.emplace(256);
    if (current)
        currentKey = MessageKey {};
    // Signals go out only when the current conversation or a stored one went away.
    if (current || stored) {
        emit messagesChanged();
        notifyListeners();
    }
}

bool ChatModel::handleInputKey(int key)
{
    // Every key, not only Enter, stamps the time that userIsTyping reads.
    lastKeyAt_ = services_.now();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Enter on an empty input is taken but sends nothing.
    if (textController.value().isEmpty())
        return true;
    // With left Shift held, the key is left to the input, which inserts the line break.
    if (services_.keys && services_.keys->isLeftShiftDown())
        return false;
    ChatMessage message;
    message.text = textController.value();
    message.author = me;
    message.createdAt = services_.now();
    send(message);
    // The input is cleared even when send() dropped an all-blank text.
    textController.set(QString());
    return true;
}

void ChatModel::send(ChatMessage message)
{
    // The trimmed text is both stored and sent; an all-blank message goes nowhere.
    const QString text = message.text.trimmed();
    if (text.isEmpty())
        return;
    message.text = text;
    insertMessage(currentKey, message);
    // The connection manager talks to its clients by connection id, whatever
    // the id is (the core may give a client -1); only a controlling session
    // sends through its own session.
    if (services_.core) {
        if (isClientMode(currentKey.connId))
            runDetached(services_.core->sessionSendChat(sessionId, text), QStringLiteral("sessionSendChat"));
        else
            runDetached(services_.core->cmSendChat(currentKey.connId, text), QStringLiteral("cmSendChat"));
    }
    notifyListeners();
    requestChatInputFocus();
}

void ChatModel::insertMessage(const MessageKey& key, const ChatMessage& message)
{
    // This runs first, so a conversation stored under an older connection id of the same peer
    // moves to this key before the lookup and may become current.
    updateConnIdOfKey(key);
    MessageBody* body = find(key);
    if (!body)
        body = &store(key, MessageBody {message.author, {}});
    ChatMessage kept = message;
    // Bounded, and what would steer or hide the text shown by its code.
    kept.text = shown_->lines(message.text);
    body->insert(kept);
    emit messagesChanged();
}

void ChatModel::updateConnIdOfKey(const MessageKey& key)
{
    const auto it = byKey_.constFind(key);
    // The hash found the same peer under another connection id.
    if (it != byKey_.constEnd() && (*it)->first.connId != key.connId) {
        // Stored again under the new key: moved to the end, the same body.
        const Conversations::iterator at = *it;
        // splice relinks the node without copying, so the iterator kept in byKey_ still points at
        // the same body.
        messages_.splice(messages_.end(), messages_, at);
        at->first = key;
    }
    // The conversation becomes current when it already is, or when none is (empty peer id).
    if (currentKey == key || currentKey.peerId.isEmpty())
        setCurrentKey(key);
}

void ChatModel::changeCurrentKey(const MessageKey& key)
{
    updateConnIdOfKey(key);
    QString name;
    // In client mode the name comes from the session's peer; otherwise it comes from the listed
    // client. An empty name leaves a stored name unchanged.
    if (isClientMode(key.connId)) {
        if (services_.peerUserName)
            name = services_.peerUserName();
    } else if (server()) {
        if (const auto c = server()->clientOfPeer(key.peerId))
            name = c->name;
    }
    if (MessageBody* body = find(key)) {
        if (!name.isEmpty())
            body->chatUser.firstName = name;
    } else {
        // An unknown key gets a conversation whose user id is the peer id.
        store(key, MessageBody {ChatUser {key.peerId, name}, {}});
    }
    setCurrentKey(key);
    notifyListeners();
}

std::optional<ChatUser> ChatModel::currentUser() const
{
    const MessageBody* body = messages(currentKey);
    if (!body)
        return std::nullopt;
    return body->chatUser;
}

QCoro::Task<> ChatModel::receive(int id, QString text)
{
    if (text.isEmpty())
        co_return;
    // The flag is copied so it can be checked after each suspension, even when the model is gone.
    const auto alive = alive_;
    ServerWindowPort* window = server() ? server()->window() : nullptr;
    if (isConnManager && window) {
        co_await window->showCmWindow();
        if (!*alive)
            co_return;
    }
    const bool clientMode = isClientMode(id);
    QString peerId;
    if (clientMode) {
        if (services_.peerId)
            peerId = services_.peerId();
    } else if (server()) {
        if (const auto c = server()->clientById(id))
            peerId = c->peerId;
    }
    // A message whose sender cannot be named is dropped.
    if (peerId.isEmpty()) {
        qDebug() << "Failed to receive msg, peerId is null";
        co_return;
    }
    const MessageKey key {peerId, id};
    co_await showChatPage(key);
    if (!*alive)
        co_return;

    ChatUser author;
    if (clientMode) {
        author = ChatUser {peerId, services_.peerUserName ? services_.peerUserName() : QString()};
        if (const auto tabs = services_.windowTabs.lock()) {
            const int index = tabs->indexOf(peerId);
            // A tab that is not found (index -1) counts as selected, so it gets neither a jump nor
            // an unread mark.
            const bool notSelected = index >= 0 && index != tabs->state.value().selected;
            const bool maximized = services_.isWindowMaximized ? co_await services_.isWindowMaximized() : false;
            if (!*alive)
                co_return;
            // A maximised window is brought forward and switched to the sender's tab. Otherwise a
            // tab in the back only gains an unread mark.
            if (maximized) {
                if (services_.bringWindowOnTop)
                    runDetached(services_.bringWindowOnTop(), QStringLiteral("windowOnTop"));
                if (notSelected)
                    tabs->jumpTo(index);
            } else if (notSelected && services_.raiseUnreadCount) {
                services_.raiseUnreadCount();
            }
        }
    } else {
        const auto client = server() ? server()->clientById(id) : nullptr;
        if (!client) {
            qDebug() << "Failed to receive msg, client is null";
            co_return;
        }
        if (window)
            runDetached(window->windowOnTop(std::nullopt), QStringLiteral("windowOnTop"));
        const auto& st = server()->tabController->state.value();
        // The selected index is range-checked before indexing; tabs are keyed by the connection
        // id's decimal text.
        const bool selected = st.selected >= 0 && st.selected < int(st.tabs.size()) && st.tabs[size_t(st.selected)].key == QString::number(id);
        const bool focused = inputHasFocus && inputHasFocus();
        // The manager jumps to the sender unless another client's tab is selected while the input
        // has focus; in that case the client's unread count grows instead.
        if (selected || !focused)
            server()->jumpTo(id);
        else
            client->unreadChatCount.set(client->unreadChatCount.value() + 1);
        author = ChatUser {client->peerId, client->name};
    }
    ChatMessage message;
    message.text = text;
    message.author = author;
    message.createdAt = services_.now();
    // Who wrote, never what: chat texts stay out of the log.
    qDebug().noquote() << QStringLiteral("chat message from %1 (connection %2)").arg(peerId).arg(id);
    insertMessage(key, message);
    // Client mode always makes its one conversation current; the manager does so only when none is
    // current.
    if (clientMode || currentKey.peerId.isEmpty())
        setCurrentKey(key);
    notifyListeners();
}

QCoro::Task<> ChatModel::showChatPage(MessageKey key)
{
    if (isConnManager) {
        if (!isShowCMSidePage_)
            co_await toggleCMChatPage(key);
    } else if (!chatWindowShown_) {
        toggleChatOverlay();
    }
}

QCoro::Task<> ChatModel::toggleCMChatPage(MessageKey key)
{
    // The connection id is compared as well, since equal keys may differ in it.
    if (currentKey != key || currentKey.connId != key.connId)
        changeCurrentKey(key);
    co_await toggleCMSidePage();
}

QCoro::Task<> ChatModel::toggleCMSidePage()
{
    ServerWindowPort* window = server() ? server()->window() : nullptr;
    if (isShowCMSidePage_) {
        isShowCMSidePage_ = false;
        notifyListeners();
        if (window)
            window->showAtTopRight(kCmSize);
    } else {
        // Focus is requested before the window widens; the request itself fires about 100 ms
        // later.
        requestChatInputFocus();
        if (window)
            window->showAtTopRight(kCmWithSidePageSize);
        isShowCMSidePage_ = true;
        notifyListeners();
    }
    co_return;
}

void ChatModel::requestChatInputFocus()
{
    const auto alive = alive_;
    // The timer's context is this, so Qt drops the call together with the model; the alive flag is
    // checked as well.
    QTimer::singleShot(100, this, [this, alive] {
        if (*alive && focusInput)
            focusInput();
    });
}

void ChatModel::toggleChatOverlay(std::optional<QPoint> chatInitPos)
{
    if (!chatWindowShown_)
        showChatWindowOverlay(chatInitPos);
    else
        hideChatWindowOverlay();
}

void ChatModel::showChatWindowOverlay(std::optional<QPoint> chatInitPos)
{
    if (chatWindowShown_)
        return;
    // Focus and the middle-layer block are set first; chatWindowShown_ turns true only when
    // insertChatWindow is bound and returns true.
    isWindowFocus.set(true);
    if (setMiddleBlocked)
        setMiddleBlocked(true);
    if (!insertChatWindow || !insertChatWindow(chatInitPos.value_or(kChatWindowPos), kChatWindowSize))
        return;
    chatWindowShown_ = true;
    requestChatInputFocus();
}

void ChatModel::hideChatWindowOverlay()
{
    if (!chatWindowShown_)
        return;
    if (setMiddleBlocked)
        setMiddleBlocked(false);
    if (removeChatWindow)
        removeChatWindow();
    chatWindowShown_ = false;
}

void ChatModel::setChatWindowPosition(QPoint)
{
    notifyListeners();
}

void ChatModel::setOverlayState(std::shared_ptr<MiddleLayerState> state)
{
    // The previous state's listener is removed first, so it no longer calls into this model.
    if (overlayState_)
        overlayState_->removeMiddleBlockedListener(overlayListener_);
    overlayState_ = std::move(state);
    overlayListener_ = 0;
    if (!overlayState_) {
        setMiddleBlocked = nullptr;
        return;
    }
    const std::weak_ptr<MiddleLayerState> weak = overlayState_;
    // The setter holds a weak pointer, so it does nothing once the state is gone.
    setMiddleBlocked = [weak](bool blocked) {
        if (const auto s = weak.lock())
            s->setMiddleBlocked(blocked);
    };
    // The listener captures this; the destructor and the next setOverlayState remove it.
    overlayListener_ = overlayState_->addMiddleBlockedListener([this](bool blocked) {
        if (!blocked)
            isWindowFocus.set(false);
    });
}

void ChatModel::activateChatWindow()
{
    // An active window is not blocked a second time.
    if (isWindowFocus())
        return;
    isWindowFocus.set(true);
    if (setMiddleBlocked)
        setMiddleBlocked(true);
}

void ChatModel::resetClientMode()
{
    // Only conversations whose key is isOut() are emptied; they stay stored.
    for (auto& [key, body] : messages_) {
        if (key.isOut())
            body.clear();
    }
    emit messagesChanged();
}

void ChatModel::close()
{
    hideChatWindowOverlay();
    notifyListeners();
}

void ChatModel::onVoiceCallIncoming()
{
    // Only the connection manager marks an incoming call.
    if (isConnManager)
        voiceCallStatus.set(VoiceCallStatus::incoming);
}
