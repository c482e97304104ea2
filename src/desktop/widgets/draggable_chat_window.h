#pragma once

#include "draggable.h"

#include <QPointer>

#include <observable.h>

class ChatModel;
class QGraphicsOpacityEffect;
class QLabel;

// The floating chat window of a session: a title bar that drags it, with
// the partner's name dimmed while the window is inactive and a close
// button, over the chat page. A press anywhere on it makes it active.
class DraggableChatWindow : public Draggable {
    Q_OBJECT
public:
    DraggableChatWindow(QPointF position, double width, double height, ChatModel* chatModel, QWidget* parent);
    ~DraggableChatWindow() override;

    QString titleText() const;
    double titleOpacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build(ChatModel* chatModel, double height, PanUpdate onPanUpdate);
    void refreshTitle();

    QPointer<ChatModel> model_;
    QLabel* name_ = nullptr;
    QGraphicsOpacityEffect* dim_ = nullptr;
    rx::Subscription<bool> activeSubscription_;
};
