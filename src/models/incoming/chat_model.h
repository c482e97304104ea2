#pragma once

#include "chat_message.h"
#include "message_body.h"
#include "message_key.h"
#include "observable.h"
#include "outside_text.h"
#include "shown_texts.h"
#include "translate.h"
#include "voice_call_status.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DesktopTabController;
class FFI;
class MiddleLayerState;
class PressedKeys;
class ServerCorePort;
class ServerModel;

// The text chat of one session aggregate, for both sides: the controlling
// side's one conversation (connection id clientModeID) in a remote window,
// and one conversation per incoming client in the connection manager.
// Views rebuild on changed().
class ChatModel : public QObject {
    Q_OBJECT
public:
    // What the model reaches outside itself; every function may be absent.
    struct Services {
        std::shared_ptr<ServerCorePort> core;
        std::shared_ptr<PressedKeys> keys;
        Translate translate;
        std::function<QDateTime()> now;
        // The owning session: its peer and the peer's user name.
        std::function<QString()> peerId;
        std::function<QString()> peerUserName;
        // The tabs of the remote window around the session (client mode
        // only).
        std::weak_ptr<DesktopTabController> windowTabs;
        // The remote window around a controlling session: a message to a
        // tab in the back of a maximised window brings the window forward.
        std::function<QCoro::Task<bool>()> isWindowMaximized;
        std::function<QCoro::Task<>()> bringWindowOnTop;
        std::function<void()> raiseUnreadCount;
    };

    // The controlling side's connection id, as the session dispatcher names it.
    static constexpr int clientModeId = clientModeID;

    ChatModel(QUuid sessionId, Services services, QObject* parent = nullptr);
    // As a session aggregate makes it: the owner's session id, its server
    // port, the tabs and window that show it; the server model is the
    // owner's unless one is set.
    explicit ChatModel(std::weak_ptr<FFI> owner);
    ~ChatModel() override;

    const QUuid sessionId;
    const ChatUser me;
    bool isConnManager = false;
    rx::RxBool isWindowFocus {true};
    rx::Observable<VoiceCallStatus> voiceCallStatus {VoiceCallStatus::notStarted};
    // The text of the chat input: the unsent text of the current
    // conversation. Each conversation keeps its own; the input shows the
    // one of the conversation made current (draft()).
    rx::Observable<QString> textController;
    MessageKey currentKey;
    // The unsent text of the conversation under key: the input's while it
    // is the current one.
    QString draft(const MessageKey& key) const;

    // The user is typing in the current conversation: the input has the
    // focus and holds text, or a key went into it within the last second.
    // An arriving client then waits in its tab instead of taking the input.
    bool userIsTyping() const;
    // Drops the unsent text of the conversation under key (the input's when
    // it is the current one): it was typed for a connection that has ended,
    // and the client now on that id must not receive it.
    void forgetDraft(const MessageKey& key);
    // The conversation under key goes with its unsent text: the client it
    // was with has left. When it was the current one, no conversation is
    // current any more.
    void forgetConversation(const MessageKey& key);

    void setServerModel(ServerModel* server) { server_ = server; }
    void setPressedKeys(std::shared_ptr<PressedKeys> keys) { services_.keys = std::move(keys); }

    // The chat input's key rule; true when the key was taken (Enter sends
    // unless the left Shift key is held, which makes a new line).
    bool handleInputKey(int key);

    // The most of one message that is kept and shown; a client that sends
    // millions of characters would otherwise slow every later chat. The
    // rest is cut and the mark put in its place.
    static constexpr int kMaxMessageLength = kMaxOutsideText;
    static constexpr QChar kCutMark = kOutsideCutMark;

    void send(ChatMessage message);
    void insertMessage(const MessageKey& key, const ChatMessage& message);
    void updateConnIdOfKey(const MessageKey& key);
    void changeCurrentKey(const MessageKey& key);
    QCoro::Task<> receive(int id, QString text);
    std::optional<ChatUser> currentUser() const;
    // The conversation under key, or null.
    const MessageBody* messages(const MessageKey& key) const;
    // In the order they were stored (a conversation moved to a new
    // connection id is stored again).
    using Conversations = std::list<std::pair<MessageKey, MessageBody>>;
    const Conversations& conversations() const { return messages_; }

    QCoro::Task<> showChatPage(MessageKey key);
    QCoro::Task<> toggleCMChatPage(MessageKey key);
    QCoro::Task<> toggleCMSidePage();
    bool isShowCMSidePage() const { return isShowCMSidePage_; }
    void requestChatInputFocus();

    // The draggable chat window over a remote view; the remote page binds
    // where it goes.
    void toggleChatOverlay(std::optional<QPoint> chatInitPos = std::nullopt);
    void showChatWindowOverlay(std::optional<QPoint> chatInitPos);
    void hideChatWindowOverlay();
    bool chatWindowShown() const { return chatWindowShown_; }
    std::function<bool(QPoint position, QSize size)> insertChatWindow;
    std::function<void()> removeChatWindow;
    std::function<void(bool blocked)> setMiddleBlocked;
    void setChatWindowPosition(QPoint position);
    // The overlay state of the session's page: the chat window blocks its
    // middle layer, and the layer freed by a click marks the window inactive
    // (isWindowFocus false).
    void setOverlayState(std::shared_ptr<MiddleLayerState> state);
    std::shared_ptr<MiddleLayerState> overlayState() const { return overlayState_; }
    // A press on the chat window makes it active again.
    void activateChatWindow();

    // Bound by the chat page: whether the input holds the focus, and giving
    // it the focus.
    std::function<bool()> inputHasFocus;
    std::function<void()> focusInput;

    void resetClientMode();
    void close();

    void onVoiceCallWaiting() { voiceCallStatus.set(VoiceCallStatus::waitingForResponse); }
    void onVoiceCallStarted() { voiceCallStatus.set(VoiceCallStatus::connected); }
    void onVoiceCallClosed() { voiceCallStatus.set(VoiceCallStatus::notStarted); }
    void onVoiceCallIncoming();

    void notifyListeners() { emit changed(); }

signals:
    void changed();
    // A conversation gained or lost messages; views of lists follow this
    // rather than rebuilding on changed().
    void messagesChanged();

private:
    // The controlling side's own conversation; in the connection manager
    // every id is a client's, -1 included.
    bool isClientMode(int connId) const { return connId == clientModeID && !isConnManager; }
    MessageBody* find(const MessageKey& key);
    MessageBody& store(const MessageKey& key, MessageBody body);
    ServerModel* server() const;
    // The one way the current conversation changes: the input's text stays
    // with the conversation it was typed for, and the input takes the
    // unsent text of the one made current. A key of the same conversation
    // (another connection id of the same peer) keeps the input as it is.
    void setCurrentKey(const MessageKey& key);

    Services services_;
    ServerModel* server_ = nullptr;
    std::weak_ptr<FFI> owner_;
    // Found by key: the connection manager holds one per listed client.
    Conversations messages_;
    QHash<MessageKey, Conversations::iterator> byKey_;
    // A message sent again (as a flood sends it) is shown as decided the
    // first time; each message is an event of its own. Made anew once no
    // conversation is left.
    std::optional<ShownTexts> shown_ {std::in_place, 256};
    // The unsent texts of the conversations that are not current.
    std::vector<std::pair<MessageKey, QString>> drafts_;
    // When the last key went into the input.
    std::optional<QDateTime> lastKeyAt_;
    bool isShowCMSidePage_ = false;
    bool chatWindowShown_ = false;
    std::shared_ptr<MiddleLayerState> overlayState_;
    int overlayListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
