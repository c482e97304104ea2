/*
 * Builds the movable chat box. A rounded, clipped container holds a title bar with a dot, the
 * partner's name and a close button, wrapped in a CustomAppBar that gets the pan callback, and
 * below it the ChatPage. refreshTitle keeps the name and its opacity in step with the model's
 * focus flag and change signal. An application-wide event filter turns any mouse press inside the
 * box into activateChatWindow, and the destructor removes that filter again.
 */
#include "draggable_chat_window.h"

#include "action_icon.h"
#include "chat_model.h"
#include "chat_page.h"
#include "custom_app_bar.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The bar under the title: its colour and a bottom line in the hint colour.
class TitleBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(0xFF264259));
        QColor hint = palette().color(QPalette::PlaceholderText);
        hint.setAlphaF(0.4);
        p.fillRect(QRect(0, height() - 1, width(), 1), hint);
    }
};

class GreenDot : public QWidget {
public:
    GreenDot() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFF53D115));
        p.drawEllipse(rect());
    }
};

// The content with its corners rounded and clipped.
class RoundedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The mask is rebuilt on each resize because it is a pixel region of the current size. The
    // path becomes a polygon, so the 8-pixel corners are cut without antialiasing.
    void resizeEvent(QResizeEvent*) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

// The base gets no builder. build fills this object's name_ and dim_, so the content is made here
// once the base exists and handed to setContent, which keeps only the first content it is given.
DraggableChatWindow::DraggableChatWindow(QPointF position, double width, double height, ChatModel* chatModel, QWidget* parent) :
    Draggable(true, position, width, height, chatModel, nullptr, parent),
    model_(chatModel)
{
    setContent(build(chatModel, height, [this](QPointF delta) { panUpdate(delta); }));
    if (chatModel) {
        // The subscription is kept as a member so that focus changes keep refreshing the title for
        // as long as the window lives.
        activeSubscription_ = rx::Subscription<bool>(chatModel->isWindowFocus, [this](bool) { refreshTitle(); });
        connect(chatModel, &ChatModel::changed, this, &DraggableChatWindow::refreshTitle);
    }
    // Presses on any of its views, the chat input's included, make it active.
    qApp->installEventFilter(this);
    // Sets the title once up front, before any change arrives, and also when no model is given.
    refreshTitle();
}

DraggableChatWindow::~DraggableChatWindow()
{
    // Pairs with the application-wide install in the constructor.
    qApp->removeEventFilter(this);
}

QWidget* DraggableChatWindow::build(ChatModel* chatModel, double height, PanUpdate onPanUpdate)
{
    auto* box = new RoundedBox;
    box->setObjectName(QStringLiteral("chatWindow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new TitleBar;
    bar->setFixedHeight(38);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* group = new QWidget;
    auto* left = new QHBoxLayout(group);
    left->setContentsMargins(15, 8, 15, 8);
    left->setSpacing(4);
    left->addWidget(new GreenDot, 0, Qt::AlignVCenter);
    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("chatPartner"));
    name_->setTextFormat(Qt::PlainText);
    name_->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    left->addWidget(name_, 0, Qt::AlignVCenter);
    dim_ = new QGraphicsOpacityEffect(group);
    group->setGraphicsEffect(dim_);
    row->addWidget(group, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);

    auto* closeBox = new QWidget;
    auto* right = new QHBoxLayout(closeBox);
    right->setContentsMargins(2, 2, 2, 2);
    // Held weakly, so a click on close after the model is gone does nothing.
    QPointer<ChatModel> model(chatModel);
    auto* close = new ActionIcon(
        QStringLiteral("Close"), TabbarGlyph::close,
        [model] {
            if (model)
                model->hideChatWindowOverlay();
        },
        true, 12, 32);
    close->setObjectName(QStringLiteral("chatClose"));
    right->addWidget(close);
    row->addWidget(closeBox, 0, Qt::AlignRight | Qt::AlignVCenter);

    // onPanUpdate ends in this box's panUpdate, which moves the whole box inside its parent.
    column->addWidget(new CustomAppBar(bar, std::move(onPanUpdate)));
    // The body keeps its height when an on-screen keyboard shows.
    auto* page = new ChatPage(height, chatModel);
    // Stretch 1: the page takes all the height left under the 38-high bar.
    column->addWidget(page, 1);
    return box;
}

void DraggableChatWindow::refreshTitle()
{
    if (!name_)
        return;
    // Shows "-" when there is no model, no current user, or an empty first name.
    QString text = QStringLiteral("-");
    if (model_) {
        if (const auto user = model_->currentUser()) {
            const QString full = user->firstName;
            if (!full.isEmpty())
                text = full;
        }
    }
    name_->setText(text);
    if (dim_)
        dim_->setOpacity(model_ && model_->isWindowFocus() ? 1.0 : 0.4);
}

QString DraggableChatWindow::titleText() const
{
    // Read-backs of what refreshTitle set: an empty text and full opacity until the title bar
    // exists.
    return name_ ? name_->text() : QString();
}

double DraggableChatWindow::titleOpacity() const
{
    return dim_ ? dim_->opacity() : 1.0;
}

bool DraggableChatWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees every press in the application, but only presses on this box or its
    // descendants activate it. Passing on the base result means no press is swallowed here.
    if (event->type() == QEvent::MouseButtonPress && model_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            model_->activateChatWindow();
    }
    return Draggable::eventFilter(watched, event);
}
