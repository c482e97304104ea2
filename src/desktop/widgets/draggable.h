#pragma once

#include "drag_position.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ChatModel;

// A box of a fixed size at a place in its parent (the window's overlay)
// that its content drags around with pan updates, kept inside the parent
// and, with checkKeyboard, above the on-screen keyboard. The chat model,
// when given, hears of every move.
class Draggable : public QWidget {
    Q_OBJECT
public:
    using PanUpdate = std::function<void(QPointF delta)>;
    using Builder = std::function<QWidget*(QWidget* context, PanUpdate onPanUpdate)>;

    Draggable(bool checkKeyboard, QPointF position, double width, double height, ChatModel* chatModel, Builder builder,
              QWidget* parent);

    QPointF position() const { return state_.position(); }
    QWidget* content() const { return content_; }
    // Moves by the delta inside the parent; what the content's drags call.
    void panUpdate(QPointF delta);
    // The on-screen keyboard's height changed (0: gone).
    void keyboardChanged(double bottomInset);

protected:
    // For views that build their content once they are made.
    void setContent(QWidget* content);
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    bool checkKeyboard_;
    DragPosition state_;
    QPointer<ChatModel> chatModel_;
    QWidget* content_ = nullptr;
    bool placing_ = false;
};
