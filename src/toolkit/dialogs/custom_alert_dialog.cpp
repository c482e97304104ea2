#include "custom_alert_dialog.h"

#include "dialog_focus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The content's scroll area asks for the whole content, however tall
// (a plain one asks for at most 24 lines): it scrolls only where the
// window is too short for it.
class ContentScrollArea : public QScrollArea {
public:
    void setContent(QWidget* content)
    {
        setWidget(content);
        content->installEventFilter(this);
    }

    QSize sizeHint() const override
    {
        QWidget* w = widget();
        if (!w)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        const int width = std::min(w->sizeHint().width(), maximumWidth() - frame);
        const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        return QSize(width + frame, height + frame);
    }

    // The height for the width the dialog really gets: a dialog narrower
    // than its content would like (one of a fixed width, a window that
    // is narrow) wraps its texts into more lines than the hint counted.
    bool hasHeightForWidth() const override
    {
        QWidget* w = widget();
        return w ? w->hasHeightForWidth() : QScrollArea::hasHeightForWidth();
    }

    int heightForWidth(int width) const override
    {
        QWidget* w = widget();
        if (!w || !w->hasHeightForWidth())
            return QScrollArea::heightForWidth(width);
        const int frame = 2 * frameWidth();
        return w->heightForWidth(width - frame) + frame;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The content's size changes after the dialog was laid out: once
        // the window's style sheet has polished its fields (taller and
        // wider than unstyled ones), and when an error text appears under
        // a field. A scroll area does not tell its own layout that its
        // content grew; the dialog would keep the size it had and cut the
        // content instead of growing.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

CustomAlertDialog::CustomAlertDialog(const Config& config, QWidget* parent) :
    QFrame(parent), onSubmit_(config.onSubmit), onCancel_(config.onCancel)
{
    setObjectName(QStringLiteral("CustomAlertDialog"));
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#CustomAlertDialog { border-radius: 9px; background: palette(window); }"));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (config.title) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(config.titlePadding.value_or(QMargins(24, 24, 24, 0)));
        l->addWidget(config.title);
        col->addWidget(box);
    }
    if (config.content) {
        auto* scroll = new ContentScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        scroll->setMaximumWidth(config.maxContentWidth + 48);
        auto* padded = new QWidget;
        auto* l = new QVBoxLayout(padded);
        l->setContentsMargins(24, 20, 24, config.actions.isEmpty() ? 24 : 0);
        config.content->setMaximumWidth(config.maxContentWidth);
        l->addWidget(config.content);
        scroll->setContent(padded);
        col->addWidget(scroll);
    }
    if (!config.actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(24, 16, 24, 16);
        row->setSpacing(8);
        row->addStretch();
        for (QWidget* a : config.actions)
            row->addWidget(a);
        row->addStretch();
        col->addLayout(row);
    }

    takeFocusWhenShown();
}

void CustomAlertDialog::takeFocusWhenShown()
{
    QTimer::singleShot(0, this, [this] { takeFocus(); });
}

void CustomAlertDialog::takeFocus()
{
    // A dialog on a page that is not shown (the tab of another peer)
    // leaves the focus alone: its keys would reach no dialog the user
    // sees. It takes the focus once its page comes forward.
    if (!isVisible())
        return;
    // A question drawn over this dialog keeps the keyboard it has: a box
    // that a reconnect brings up under it takes nothing from it.
    if (dialogFocus::coveringQuestion(this))
        return;
    // The window's own focus child: in a window that is not active yet, a
    // control's focus request has no application focus to show, and the
    // control must still get the focus once the window activates.
    QWidget* f = window()->focusWidget();
    // Back to the field the user was typing in before something came over
    // the dialog or its page went away. A dialog the user has not been in
    // yet keeps a focus that is in it already: its first field took it.
    QWidget* target = lastFocus();
    if (!target) {
        if (f && owns(f))
            return;
        target = this;
    }
    if (f == target)
        return;
    if (!f || !owns(f))
        noteFocusBeneath(f);
    target->setFocus(Qt::OtherFocusReason);
}

QWidget* CustomAlertDialog::lastFocus() const
{
    QWidget* w = lastFocus_;
    return w && w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() ? w : nullptr;
}

void CustomAlertDialog::noteFocusBeneath(QWidget* focus)
{
    // Over another dialog, what that one had beneath it: the dialog itself
    // takes the focus back on its own when this one goes.
    for (QWidget* p = focus; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (auto* d = qobject_cast<CustomAlertDialog*>(p)) {
            beneath_ = d->focusBeneath();
            return;
        }
    beneath_ = focus;
}

void CustomAlertDialog::showEvent(QShowEvent* event)
{
    // The dialog is a focus scope: it sees the keys of its controls first.
    // Only while it shows: every event of the application passes the
    // filters, and the dialogs a burst of boxes hid wait for their deletion
    // behind the boxes still to come.
    qApp->installEventFilter(this);
    // Also when its page is shown again: the focus went elsewhere while the
    // page was hidden.
    takeFocusWhenShown();
    QFrame::showEvent(event);
}

void CustomAlertDialog::hideEvent(QHideEvent* event)
{
    QWidget* focus = window()->focusWidget();
    if (focus && focus != this && owns(focus))
        lastFocus_ = focus;
    handFocusOn(true);
    qApp->removeEventFilter(this);
    QFrame::hideEvent(event);
}

CustomAlertDialog::~CustomAlertDialog()
{
    qApp->removeEventFilter(this);
    handFocusOn(false);
}

void CustomAlertDialog::handFocusOn(bool now)
{
    // The dialog under this one answers the keys once this one is gone;
    // with no dialog left, the control that had the focus before the
    // dialogs came (the chat's entry, the picture) has it again. A control
    // outside the dialogs that has the focus already keeps it.
    QWidget* w = window();
    if (!w || w == this)
        return;
    QWidget* focus = w->focusWidget();
    if (focus && !owns(focus))
        return;
    const QPointer<QWidget> beneath = beneath_;
    const auto handOn = [w, beneath](bool later) {
        if (CustomAlertDialog* top = dialogFocus::topDialog(w)) {
            if (later)
                top->takeFocusWhenShown();
            else
                top->takeFocus();
        } else if (beneath && beneath->window() == w && beneath->isVisible() && beneath->isEnabled()) {
            beneath->setFocus(Qt::OtherFocusReason);
        }
    };
    // As the dialog hides, before the toolkit moves the focus on by itself
    // to whatever comes next in the window: a line edit it gives the focus
    // so selects all its text, and the next key would replace what the
    // user had typed. The dialog under it once more on the next turn,
    // wherever the focus went meanwhile; a dialog destroyed with its page,
    // which hides no more, only then.
    if (now)
        handOn(false);
    QTimer::singleShot(0, w, [w, handOn, now] {
        if (!now || dialogFocus::topDialog(w))
            handOn(true);
    });
}

bool CustomAlertDialog::owns(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w == this || isAncestorOf(w));
}

void CustomAlertDialog::focusNextControl()
{
    QWidget* start = QApplication::focusWidget();
    if (!owns(start))
        start = this;
    QWidget* w = start;
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == start)
            break;
        if (w != this && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
            && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool CustomAlertDialog::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::FocusOut) {
        // When this event comes the application's focus is where it goes.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w != this && owns(w))
            lastFocus_ = w;
        else if (w && !owns(w) && owns(QApplication::focusWidget()))
            noteFocusBeneath(w);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!owns(watched) || !isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool down = type == QEvent::KeyPress;
    const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool handled = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab
        || (isEnter && !tabPressed_ && onSubmit_);
    if (!handled)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Keep these keys away from shortcuts; the press follows.
        event->accept();
        return false;
    }
    if (down) {
        if (key->key() == Qt::Key_Escape) {
            if (onCancel_) {
                auto cancel = onCancel_; // may delete this dialog
                cancel();
            }
        } else if (key->key() == Qt::Key_Tab) {
            tabPressed_ = true;
            focusNextControl();
        } else {
            auto submit = onSubmit_;
            submit();
        }
    }
    return true;
}
