#pragma once

#include <QDateTime>
#include <QString>

// A participant of a chat: who wrote a message.
struct ChatUser {
    QString id;
    QString firstName;
};

// One chat message; every message here has the status "none".
struct ChatMessage {
    QString text;
    ChatUser author;
    QDateTime createdAt;
    QString status = QStringLiteral("none");
};
