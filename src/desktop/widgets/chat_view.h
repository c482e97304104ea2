#pragma once

#include "observable.h"

#include <QPointer>
#include <QWidget>

class ChatMessageListModel;
class ChatModel;
class QListView;
class QPlainTextEdit;
class StateButton;

// The messages of the chat model's current conversation, a list view over
// ChatMessageListModel drawn by ChatBubbleDelegate, with the input below.
// The newest message stays in view unless the user scrolled back. Texts
// are shown as plain text, never as markup: they come from the other side.
class ChatView : public QWidget {
    Q_OBJECT
public:
    explicit ChatView(ChatModel* model, QWidget* parent = nullptr);

    QPlainTextEdit* input() const { return input_; }
    QListView* list() const { return list_; }
    ChatMessageListModel* listModel() const { return listModel_; }
    // The messages shown, for tests and screenshots.
    int messageCount() const;
    // The lines the input is high (one to five).
    int inputLines() const { return inputLines_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncInputHeight();
    void sendFromButton();
    void copyMessage(const QModelIndex& index);

    QPointer<ChatModel> model_;
    ChatMessageListModel* listModel_ = nullptr;
    QListView* list_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    QWidget* send_ = nullptr;
    bool followNewest_ = true;
    int inputLines_ = 1;
    rx::Subscription<QString> textSub_;
};
