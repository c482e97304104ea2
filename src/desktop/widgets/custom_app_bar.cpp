/*
 * Wraps a given bar widget and turns left-button drags on it into pointer deltas passed to the pan
 * callback. Mouse events on the bar itself are caught by the event filter and fed through the same
 * press, move and release handlers used for the wrapper. Those handlers share the dragging flag
 * and the last global position.
 */
#include "custom_app_bar.h"

#include <QMouseEvent>
#include <QVBoxLayout>

CustomAppBar::CustomAppBar(QWidget* bar, std::function<void(QPointF)> onPanUpdate, QWidget* parent) :
    QWidget(parent), bar_(bar), onPanUpdate_(std::move(onPanUpdate))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (bar_) {
        layout->addWidget(bar_);
        // Presses on the bar's own labels are drags too; its buttons keep theirs.
        bar_->installEventFilter(this);
    }
}

bool CustomAppBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(event));
            // Returning true keeps the event from the bar itself, so only the drag handlers see
            // it.
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomAppBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // Global coordinates stay steady while the window moves under the pointer: going from (100,
    // 50) to (103, 48) gives a delta of (3, -2).
    last_ = e->globalPos();
    e->accept();
}

void CustomAppBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_)
        return;
    const QPoint now = e->globalPos();
    const QPoint delta = now - last_;
    last_ = now;
    if (!delta.isNull() && onPanUpdate_)
        onPanUpdate_(QPointF(delta));
    e->accept();
}

void CustomAppBar::mouseReleaseEvent(QMouseEvent* e)
{
    // The release of any button ends the drag.
    dragging_ = false;
    e->accept();
}
