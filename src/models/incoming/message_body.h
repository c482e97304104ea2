#pragma once

#include "chat_message.h"

#include <QList>

// One conversation: the other side and its messages, newest first.
struct MessageBody {
    ChatUser chatUser;
    QList<ChatMessage> chatMessages;

    void insert(const ChatMessage& message) { chatMessages.prepend(message); }
    void clear() { chatMessages.clear(); }
};
