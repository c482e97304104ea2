#pragma once

#include "observable.h"

#include <QPointer>
#include <QWidget>

class ChatModel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class StateButton;

// The messages of the chat model's current conversation with the input
// below them. Texts are shown as plain text, never as markup: they come
// from the other side.
class ChatView : public QWidget {
    Q_OBJECT
public:
    explicit ChatView(ChatModel* model, QWidget* parent = nullptr);

    QPlainTextEdit* input() const { return input_; }
    // The bubbles shown, oldest first, for tests and screenshots.
    int messageCount() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void syncInputHeight();
    void sendFromButton();

    QPointer<ChatModel> model_;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QPlainTextEdit* input_ = nullptr;
    QWidget* send_ = nullptr;
    int shown_ = 0;
    rx::Subscription<QString> textSub_;
};
