#pragma once

#include <QPointer>
#include <QWidget>

class ChatModel;
class ChatView;
class QLabel;

// One chat model's current conversation with its input and the footer
// line. `height` is the height to fill (0: as high as the content); the
// chat area takes all of it but the footer's band.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatPage(double height, ChatModel* chatModel, QWidget* parent = nullptr);

    ChatView* view() const { return view_; }
    QWidget* chatArea() const { return area_; }
    QWidget* footer() const { return footer_; }

private:
    void refreshHeader();

    QPointer<ChatModel> model_;
    QWidget* area_ = nullptr;
    QWidget* footer_ = nullptr;
    ChatView* view_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* headerName_ = nullptr;
};
