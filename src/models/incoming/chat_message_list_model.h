#pragma once

#include "message_key.h"

#include <QAbstractListModel>
#include <QPointer>

class ChatModel;

// The chat model's current conversation as a list, oldest message first,
// for a view with a delegate. A new message is a row inserted at the end;
// another conversation becoming current resets the list.
class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The message's raw creation time, for sorting and tests.
        UnderlyingDataRole = Qt::UserRole,
        CreatedAtRole,
        AuthorIdRole,
        // Drawn in the own style (right, white on blue).
        OwnStyleRole,
        // The first message of its day: a date line goes above it.
        NewDayRole,
    };

    explicit ChatMessageListModel(ChatModel* chat, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void sync();
    // The row's message; rows count from the oldest.
    const struct ChatMessage* messageAt(int row) const;

    QPointer<ChatModel> chat_;
    MessageKey shown_;
    bool hasShown_ = false;
    int count_ = 0;
};
