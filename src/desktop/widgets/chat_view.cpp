#include "chat_view.h"

#include "chat_model.h"
#include "state_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr double kMaxBubbleShare = 0.7;

bool ownStyle(const ChatMessage& m, const ChatUser& me)
{
    // Own messages are drawn on the right; so is a message without an author.
    return m.author.id.trimmed().isEmpty() || m.author.id == me.id;
}

QWidget* bubble(const ChatMessage& m, bool own, int maxWidth)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(2);
    auto* time = new QLabel(m.createdAt.toString(QStringLiteral("H:mm")));
    time->setStyleSheet(QStringLiteral("color: #999999; font-size: 11px;"));
    time->setAlignment(own ? Qt::AlignRight : Qt::AlignLeft);
    auto* text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    text->setText(m.text);
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPixelSize(14);
    text->setFont(font);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setContextMenuPolicy(Qt::DefaultContextMenu);
    // As wide as the text needs, at most the share of the view.
    const int natural = text->fontMetrics().boundingRect(QRect(0, 0, maxWidth, 10000), Qt::TextWordWrap, m.text).width() + 24;
    text->setFixedWidth(std::min(natural, maxWidth));
    // The corner on the author's side is nearly square.
    text->setStyleSheet(own ? QStringLiteral("QLabel { color: white; background: #4C83F3; padding: 6px 10px; border-radius: 8px; border-top-right-radius: 2px; }")
                            : QStringLiteral("QLabel { color: #666666; background: #F2F3F5; padding: 6px 10px; border-radius: 8px; border-top-left-radius: 2px; }"));
    col->addWidget(time);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (own)
        row->addStretch(1);
    row->addWidget(text);
    if (!own)
        row->addStretch(1);
    col->addLayout(row);
    return box;
}

} // namespace

ChatView::ChatView(ChatModel* model, QWidget* parent) :
    QWidget(parent),
    model_(model)
{
    setObjectName(QStringLiteral("ChatView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    scroll_->setWidget(list_);
    col->addWidget(scroll_, 1);

    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(6);
    input_ = new QPlainTextEdit;
    input_->setObjectName(QStringLiteral("chatInput"));
    input_->setPlaceholderText(QStringLiteral("请输入您的内容"));
    input_->setLayoutDirection(Qt::LeftToRight);
    input_->setFrameShape(QFrame::NoFrame);
    input_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F2F3F5; border: none; border-radius: 7px; padding: 4px; font-size: 14px; color: #333333; }"));
    input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->document()->setDocumentMargin(2);
    input_->installEventFilter(this);
    inputRow->addWidget(input_, 1);

    auto* sendLabel = new QLabel(QStringLiteral("发送"));
    sendLabel->setAlignment(Qt::AlignCenter);
    sendLabel->setStyleSheet(QStringLiteral("QLabel { color: white; background: #4C83F3; border-radius: 5px; }"));
    auto* sendHover = new QLabel(QStringLiteral("发送"));
    sendHover->setAlignment(Qt::AlignCenter);
    sendHover->setStyleSheet(QStringLiteral("QLabel { color: white; background: #3A6FDB; border-radius: 5px; }"));
    send_ = new StateButton(
        52, 30, [this] { sendFromButton(); }, QStringLiteral("发送"), sendLabel, sendHover);
    send_->setObjectName(QStringLiteral("chatSend"));
    send_->setVisible(false);
    inputRow->addWidget(send_, 0, Qt::AlignBottom);
    col->addLayout(inputRow);

    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        send_->setVisible(!input_->toPlainText().isEmpty());
        syncInputHeight();
        if (model_)
            model_->textController.set(input_->toPlainText());
    });
    if (model_) {
        connect(model_, &ChatModel::changed, this, &ChatView::rebuild);
        textSub_ = rx::Subscription<QString>(model_->textController, [this](const QString& text) {
            if (input_->toPlainText() != text)
                input_->setPlainText(text);
        });
        QPointer<QPlainTextEdit> in = input_;
        model_->inputHasFocus = [in] { return in && in->hasFocus(); };
        model_->focusInput = [in] {
            if (in && in->isVisible())
                in->setFocus();
        };
    }
    syncInputHeight();
    rebuild();
}

bool ChatView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress && model_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (model_->handleInputKey(key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void ChatView::syncInputHeight()
{
    // One to five lines.
    const int lines = std::clamp(input_->document()->blockCount(), 1, 5);
    const int line = input_->fontMetrics().lineSpacing();
    input_->setFixedHeight(lines * line + 16);
    input_->setVerticalScrollBarPolicy(input_->document()->blockCount() > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void ChatView::sendFromButton()
{
    if (!model_)
        return;
    ChatMessage m;
    m.text = input_->toPlainText();
    m.author = model_->me;
    m.createdAt = QDateTime::currentDateTime();
    model_->send(m);
    input_->clear();
}

void ChatView::rebuild()
{
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    shown_ = 0;
    if (!model_)
        return;
    const MessageBody* body = model_->messages(model_->currentKey);
    const int maxWidth = std::max(80, int(scroll_->viewport()->width() * kMaxBubbleShare));
    QDate day;
    if (body) {
        for (auto it = body->chatMessages.crbegin(); it != body->chatMessages.crend(); ++it) {
            if (it->createdAt.date() != day) {
                day = it->createdAt.date();
                auto* line = new QLabel(day.toString(QStringLiteral("yyyy-MM-dd")));
                line->setAlignment(Qt::AlignCenter);
                line->setStyleSheet(QStringLiteral("color: #999999; font-size: 11px; padding: 4px;"));
                listLayout_->addWidget(line);
            }
            listLayout_->addWidget(bubble(*it, ownStyle(*it, model_->me), maxWidth));
            ++shown_;
        }
    }
    listLayout_->addStretch(1);
    QTimer::singleShot(0, this, [this] { scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum()); });
}
