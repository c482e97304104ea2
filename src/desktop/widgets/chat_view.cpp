/*
 * Builds the chat pane: a list of the model's messages drawn as bubbles, and below it a plain-text
 * input with a send button that appears only while there is text. The input and the model's
 * textController mirror each other. Edits go into the controller, and a controller value that
 * differs from the input replaces it. Whether the list follows new messages is kept in
 * followNewest_, which the scroll bar, row insertions and model resets all write. One event filter
 * serves the input (model keys and Enter) and the list (the copy shortcut).
 */
#include "chat_view.h"

#include "chat_bubble_delegate.h"
#include "chat_message_list_model.h"
#include "chat_model.h"
#include "state_button.h"
#include "translation_and_options.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
// Past this many visual lines the input stops growing and gets a scroll bar instead (see
// syncInputHeight).
constexpr int kMaxInputLines = 5;
} // namespace

ChatView::ChatView(ChatModel* model, QWidget* parent) :
    QWidget(parent),
    model_(model)
{
    setObjectName(QStringLiteral("ChatView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    listModel_ = new ChatMessageListModel(model, this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("chatMessages"));
    list_->setModel(listModel_);
    list_->setItemDelegate(new ChatBubbleDelegate(listModel_, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setResizeMode(QListView::Adjust);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A custom policy makes the list emit customContextMenuRequested with a viewport position,
    // which the handler below turns into the Copy menu.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setStyleSheet(QStringLiteral("QListView { background: white; } QListView::item { background: transparent; }"));
    // Lets eventFilter catch the copy shortcut on the list.
    list_->installEventFilter(this);
    col->addWidget(list_, 1);

    // The newest message stays in view while the user is at the bottom;
    // scrolled back, the list stays where the user left it.
    QScrollBar* bar = list_->verticalScrollBar();
    // Following stays on only while the bar sits at its maximum. For example, with a maximum of
    // 400, a value of 380 turns it off, so arriving messages leave the view alone.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followNewest_ = value >= bar->maximum(); });
    // When the content height changes while following, the view is pinned back to the new bottom,
    // so the last bubble stays in full view.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followNewest_)
            bar->setValue(max);
    });
    // Only the last inserted row is checked, so a batch that ends with an own message scrolls
    // down.
    connect(listModel_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int last) {
        // An own message always brings the view down to it.
        if (listModel_->index(last).data(ChatMessageListModel::OwnStyleRole).toBool())
            followNewest_ = true;
        if (followNewest_)
            list_->scrollToBottom();
    });
    // A reset, such as another conversation being shown, always starts at its newest message,
    // wherever the previous one was scrolled.
    connect(listModel_, &QAbstractItemModel::modelReset, this, [this] {
        followNewest_ = true;
        list_->scrollToBottom();
    });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        // A right click on empty space below the bubbles shows no menu.
        if (!index.isValid())
            return;
        QMenu menu;
        menu.addAction(translate(QStringLiteral("Copy")), [this, index] { copyMessage(index); });
        // exec blocks until the menu closes, so the index captured by the Copy action is used
        // while the list is unchanged by this handler.
        menu.exec(list_->viewport()->mapToGlobal(at));
    });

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
    // The filter sees keys before the editor does, so the model and the Enter handling come first.
    input_->installEventFilter(this);
    inputRow->addWidget(input_, 1);

    auto* sendLabel = new QLabel(QStringLiteral("发送"));
    sendLabel->setAlignment(Qt::AlignCenter);
    sendLabel->setStyleSheet(QStringLiteral("QLabel { color: white; background: #4C83F3; border-radius: 5px; }"));
    auto* sendHover = new QLabel(QStringLiteral("发送"));
    sendHover->setAlignment(Qt::AlignCenter);
    sendHover->setStyleSheet(QStringLiteral("QLabel { color: white; background: #3A6FDB; border-radius: 5px; }"));
    // A 52 by 30 button with a normal and a hover face; a click calls sendFromButton.
    send_ = new StateButton(
        52, 30, [this] { sendFromButton(); }, QStringLiteral("发送"), sendLabel, sendHover);
    send_->setObjectName(QStringLiteral("chatSend"));
    send_->setVisible(false);
    inputRow->addWidget(send_, 0, Qt::AlignBottom);
    col->addLayout(inputRow);

    // After each edit the text goes to the controller. The subscription's echo then finds equal
    // text and leaves the cursor where it is.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        send_->setVisible(!input_->toPlainText().isEmpty());
        if (model_)
            model_->textController.set(input_->toPlainText());
    });
    // Lines come from Enter with Shift and from wrapping alike.
    connect(input_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { syncInputHeight(); });
    // Without a model the pane still shows, but nothing is sent, no keys go to the model and the
    // text is not mirrored.
    if (model_) {
        // The subscription is held in textSub_, so it lasts as long as the view.
        textSub_ = rx::Subscription<QString>(model_->textController, [this](const QString& text) {
            // Another conversation's unsent text, or none: typing goes on
            // at its end.
            if (input_->toPlainText() != text) {
                input_->setPlainText(text);
                input_->moveCursor(QTextCursor::End);
            }
        });
        // The model's closures hold a guarded pointer, so once the input is destroyed they report
        // no focus and do nothing.
        QPointer<QPlainTextEdit> in = input_;
        model_->inputHasFocus = [in] { return in && in->hasFocus(); };
        model_->focusInput = [in] {
            if (in && in->isVisible())
                in->setFocus();
        };
    }
    // Gives the empty input its one-line height before any text arrives.
    syncInputHeight();
}

int ChatView::messageCount() const
{
    return listModel_->rowCount();
}

bool ChatView::eventFilter(QObject* watched, QEvent* event)
{
    // The model gets first refusal of every key in the input; a key it takes goes no further.
    if (watched == input_ && event->type() == QEvent::KeyPress && model_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (model_->handleInputKey(key->key()))
            return true;
        // This covers any Enter the model did not take, with or without Shift. A paragraph break
        // is inserted instead of a Shift+Enter line separator.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A new line is a new paragraph, so the text sent carries "\n".
            input_->textCursor().insertBlock();
            return true;
        }
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Copies the bubble that is current in the list, and the list's own copy handling is
        // skipped.
        if (key->matches(QKeySequence::Copy)) {
            copyMessage(list_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatView::copyMessage(const QModelIndex& index)
{
    // With no current row the index is invalid and the clipboard is left alone.
    if (index.isValid())
        QApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString());
}

void ChatView::syncInputHeight()
{
    // One to five lines, counting the wrapped ones.
    int lines = 0;
    // The count is of visual lines. For example, a paragraph wrapped into 3 lines plus a short one
    // gives 4, so the height is 4 × lineSpacing + 16. With 7 lines the height stays at 5 lines.
    for (QTextBlock b = input_->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    inputLines_ = std::clamp(lines, 1, kMaxInputLines);
    const int line = input_->fontMetrics().lineSpacing();
    input_->setFixedHeight(inputLines_ * line + 16);
    // The scroll bar appears only when the text runs past the five lines the height allows.
    input_->setVerticalScrollBarPolicy(lines > kMaxInputLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void ChatView::sendFromButton()
{
    // Without a model the text stays in the input, unsent.
    if (!model_)
        return;
    ChatMessage m;
    m.text = input_->toPlainText();
    m.author = model_->me;
    m.createdAt = QDateTime::currentDateTime();
    model_->send(m);
    // Clearing fires textChanged, which hides the send button and empties the controller.
    input_->clear();
}
