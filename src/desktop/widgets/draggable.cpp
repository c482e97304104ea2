#include "draggable.h"

#include "chat_model.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMoveEvent>
#include <QVBoxLayout>

#include <cmath>

Draggable::Draggable(bool checkKeyboard, QPointF position, double width, double height, ChatModel* chatModel,
                     Builder builder, QWidget* parent) :
    QWidget(parent),
    checkKeyboard_(checkKeyboard),
    state_(position, QSizeF(width, height)),
    chatModel_(chatModel)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (builder)
        setContent(builder(this, [this](QPointF delta) { panUpdate(delta); }));
    setFixedSize(int(std::lround(width)), int(std::lround(height)));
    if (parent)
        parent->installEventFilter(this);
    if (checkKeyboard_) {
        QInputMethod* input = QGuiApplication::inputMethod();
        connect(input, &QInputMethod::keyboardRectangleChanged, this, [this, input] {
            keyboardChanged(input->isVisible() ? input->keyboardRectangle().height() : 0);
        });
    }
    // Opened inside its window: a place asked for near an edge (the chat
    // window opens at the toolbar's chat button) would otherwise leave part
    // of the box, and its close button, outside.
    if (parent && parent->width() >= width && parent->height() >= height)
        state_.pan(QPointF(), QSizeF(parent->size()));
    place();
}

void Draggable::setContent(QWidget* content)
{
    if (content_ || !content)
        return;
    content_ = content;
    layout()->addWidget(content_);
}

void Draggable::place()
{
    placing_ = true;
    move(int(std::lround(state_.position().x())), int(std::lround(state_.position().y())));
    placing_ = false;
}

void Draggable::panUpdate(QPointF delta)
{
    const QSizeF window = parentWidget() ? QSizeF(parentWidget()->size()) : QSizeF(size());
    const QPointF now = state_.pan(delta, window);
    place();
    if (chatModel_)
        chatModel_->setChatWindowPosition(now.toPoint());
}

void Draggable::keyboardChanged(double bottomInset)
{
    if (!checkKeyboard_)
        return;
    const double windowHeight = parentWidget() ? parentWidget()->height() : height();
    if (state_.checkKeyboard(bottomInset, windowHeight))
        place();
}

void Draggable::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    // Placed by its owner (the dialog manager places the mobile actions).
    if (!placing_)
        state_.moveTo(QPointF(e->pos()));
}

bool Draggable::eventFilter(QObject* watched, QEvent* event)
{
    // Every layout of the window is a build: the keyboard is checked again.
    if (watched == parentWidget() && event->type() == QEvent::Resize && checkKeyboard_) {
        QInputMethod* input = QGuiApplication::inputMethod();
        keyboardChanged(input->isVisible() ? input->keyboardRectangle().height() : 0);
    }
    return QWidget::eventFilter(watched, event);
}
