/*
 * Presents the chat model's current conversation as list rows. It holds only the key shown and a
 * row count, and reads each message from the chat model on demand. sync() runs on both of the chat
 * model's change signals. A new key, no earlier state, or fewer messages resets the list. More
 * messages under the same key are announced as rows appended at the end, which hold the newest
 * messages because rows run oldest first.
 */
#include "chat_message_list_model.h"

#include "chat_model.h"

ChatMessageListModel::ChatMessageListModel(ChatModel* chat, QObject* parent) :
    QAbstractListModel(parent),
    chat_(chat)
{
    // Without a chat model the list stays empty, and sync() does nothing.
    if (chat_) {
        connect(chat_, &ChatModel::changed, this, &ChatMessageListModel::sync);
        connect(chat_, &ChatModel::messagesChanged, this, &ChatMessageListModel::sync);
        shown_ = chat_->currentKey;
        hasShown_ = true;
        const MessageBody* body = chat_->messages(shown_);
        count_ = body ? int(body->chatMessages.size()) : 0;
    }
}

int ChatMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

const ChatMessage* ChatMessageListModel::messageAt(int row) const
{
    const MessageBody* body = chat_ ? chat_->messages(shown_) : nullptr;
    // A count_ above the stored size means messages shrank since the last sync(); returning null
    // then keeps the index inside the list.
    if (!body || row < 0 || row >= count_ || count_ > body->chatMessages.size())
        return nullptr;
    // The conversation keeps the newest first; rows go oldest first.
    return &body->chatMessages[body->chatMessages.size() - 1 - row];
}

QVariant ChatMessageListModel::data(const QModelIndex& index, int role) const
{
    const ChatMessage* m = index.isValid() ? messageAt(index.row()) : nullptr;
    if (!m)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m->text;
    case UnderlyingDataRole:
    case CreatedAtRole:
        return m->createdAt;
    case AuthorIdRole:
        return m->author.id;
    case OwnStyleRole:
        // Own messages are drawn on the right; so is a message without an author.
        return m->author.id.trimmed().isEmpty() || (chat_ && m->author.id == chat_->me.id);
    case NewDayRole: {
        // For row 0, messageAt(-1) gives null, so the oldest message always starts a day.
        const ChatMessage* before = messageAt(index.row() - 1);
        return !before || before->createdAt.date() != m->createdAt.date();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(UnderlyingDataRole, "underlying");
    names.insert(CreatedAtRole, "createdAt");
    names.insert(AuthorIdRole, "authorId");
    names.insert(OwnStyleRole, "ownStyle");
    names.insert(NewDayRole, "newDay");
    return names;
}

void ChatMessageListModel::sync()
{
    if (!chat_)
        return;
    const MessageKey key = chat_->currentKey;
    const MessageBody* body = chat_->messages(key);
    const int count = body ? int(body->chatMessages.size()) : 0;
    // Another conversation, or messages gone: the list starts over.
    if (!hasShown_ || key != shown_ || count < count_) {
        beginResetModel();
        shown_ = key;
        hasShown_ = true;
        count_ = count;
        endResetModel();
        return;
    }
    shown_ = key;
    if (count > count_) {
        // count_ is raised between begin and end, so rowCount already gives the new total when
        // views handle the insertion.
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    }
}
