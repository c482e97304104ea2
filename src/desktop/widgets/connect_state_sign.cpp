/*
 * Shows the server-connection light: a dot and one elided line of text, both taken from the
 * model's display() whenever the model emits changed or the widget is resized. Once shown, the
 * sign watches its top-level window and turns that window's minimise, maximise or restore,
 * full-screen and close events into calls on the model. The model is connected and read once
 * before start(), so its first change already reaches the widget.
 */
#include "connect_state_sign.h"

#include "plain_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QWindowStateChangeEvent>

namespace {

// An 8 px filled circle in the colour last set.
class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) :
        QWidget(parent)
    {
        setFixedSize(8, 8);
    }
    void setColour(QRgb c)
    {
        colour_ = c;
        // Schedules a repaint with the new colour.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour_));
        p.drawEllipse(rect());
    }

private:
    QRgb colour_ = 0;
};

} // namespace

ConnectStateSign::ConnectStateSign(ConnectStateSignModel::Services services, QWidget* parent) :
    QWidget(parent), model_(new ConnectStateSignModel(std::move(services), this))
{
    setObjectName(QStringLiteral("ConnectStateSign"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    dot_ = new Dot(this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("connectStateText"));
    label_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    // Together with the max(10, …) in refresh, this keeps the elision width at 10 px or more.
    label_->setMinimumWidth(10);
    row->addWidget(label_, 1);
    connect(model_, &ConnectStateSignModel::changed, this, &ConnectStateSign::refresh);
    refresh();
    // Started only after the connection and the first refresh, so no change is missed.
    model_->start();
}

ConnectStateSign::~ConnectStateSign()
{
    // The guarded pointer is null if the window has gone, and then there is nothing to detach
    // from.
    if (watched_)
        watched_->removeEventFilter(this);
}

void ConnectStateSign::refresh()
{
    shown_ = model_->display();
    static_cast<Dot*>(dot_)->setColour(shown_.colour);
    // The text is cut to the label's current width, so each resize re-elides it; the tooltip keeps
    // the whole text.
    label_->setText(label_->fontMetrics().elidedText(shown_.text, Qt::ElideRight, std::max(10, label_->width())));
    label_->setToolTip(PlainText::toolTip(shown_.text));
}

void ConnectStateSign::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void ConnectStateSign::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The main window is known once the light sits in it.
    QWidget* top = window();
    // window() returns the sign itself while it has no top-level parent, and then nothing is
    // watched. When the sign moves into another window, the filter moves with it.
    if (top == watched_ || top == this)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = top;
    watched_->installEventFilter(this);
}

bool ConnectStateSign::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_) {
        if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const Qt::WindowStates before = change->oldState();
            const Qt::WindowStates now = watched_->windowState();
            // Minimised wins. Maximised or plain state counts as restored. Full screen is reported
            // only when it toggles. For example, going from minimised to full screen makes neither
            // of the first two calls and then calls windowFullScreen(true).
            if (now & Qt::WindowMinimized)
                model_->windowMinimized();
            else if ((now & Qt::WindowMaximized) || now == Qt::WindowNoState)
                model_->windowMaximizedOrRestored();
            if ((now & Qt::WindowFullScreen) != (before & Qt::WindowFullScreen))
                model_->windowFullScreen(now & Qt::WindowFullScreen);
        } else if (event->type() == QEvent::Close) {
            // The close is only reported; the event is not consumed, so the window still handles
            // it.
            model_->windowCloseRequested();
        }
    }
    return QWidget::eventFilter(watched, event);
}
