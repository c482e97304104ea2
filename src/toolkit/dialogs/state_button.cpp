/*
 * Builds a fixed-size clickable widget that stacks a normal child and an optional hover child,
 * showing the hover one while the pointer is inside. A press is only accepted, and the callback
 * runs on a left release still inside the widget's rect.
 */
#include "state_button.h"

#include "plain_text.h"

#include <QMouseEvent>
#include <QStackedLayout>

StateButton::StateButton(int width, int height, std::function<void()> onPressed, const QString& tooltip,
                         QWidget* child, QWidget* hoverChild, QWidget* parent) :
    QWidget(parent),
    onPressed_(std::move(onPressed)), child_(child), hoverChild_(hoverChild)
{
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    // The tooltip goes through PlainText, so any markup in it shows literally.
    setToolTip(PlainText::toolTip(tooltip));
    auto* l = new QStackedLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (child_)
        l->addWidget(child_);
    if (hoverChild_)
        l->addWidget(hoverChild_);
    refresh();
}

void StateButton::enterEvent(QEvent* e)
{
    hover_ = true;
    refresh();
    QWidget::enterEvent(e);
}

void StateButton::leaveEvent(QEvent* e)
{
    hover_ = false;
    refresh();
    QWidget::leaveEvent(e);
}

void StateButton::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

void StateButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onPressed_)
        onPressed_();
}

void StateButton::refresh()
{
    auto* l = static_cast<QStackedLayout*>(layout());
    // Without a hover child the normal child stays shown; if both are gone the current page is
    // left as it is.
    QWidget* show = (hover_ && hoverChild_) ? hoverChild_.data() : child_.data();
    if (show)
        l->setCurrentWidget(show);
}
