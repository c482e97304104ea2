/*
 * Shows dialogs in a window's overlay, one dimming DialogOverlayEntry per dialog, and keeps each
 * one as a Dialog in a map keyed by tag, with a list that holds insertion order. open builds the
 * entry, registers a back interceptor under the tag and returns the Dialog. The close function it
 * hands to the builder unmaps the tag only while it still maps that same dialog, then completes
 * it, which also destroys the entry. show awaits the completed signal; dismissByTag and dismissAll
 * take dialogs out of the bookkeeping before completing them.
 */
#include "overlay_dialog_manager.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

#include "back_interceptors.h"
#include "busy_spinner.h"
#include "custom_alert_dialog.h"
#include "dialog_button.h"
#include "dialog_focus.h"
#include "dialog_port.h"

namespace {

// Covers the whole overlay with a dimming mask and centres the dialog's
// view on it; follows the overlay's size.
class DialogOverlayEntry : public QWidget {
public:
    // The entry becomes a child of the overlay and watches the overlay's resize events so that it
    // keeps covering it.
    DialogOverlayEntry(QWidget* overlay, bool clickMaskDismiss, std::function<void()> dismiss) :
        QWidget(overlay), clickMaskDismiss_(clickMaskDismiss), dismiss_(std::move(dismiss))
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QLatin1String(dialogFocus::maskName()));
        // The layout fills the mask and the dialog's own alignment centres
        // it: an aligned layout would keep to the dialog's size hint and
        // never give a dialog the height its width needs when that is more.
        new QVBoxLayout(this);
        overlay->installEventFilter(this);
        setGeometry(overlay->rect());
    }

    // Replacing the view hides the old one and deletes it later; the new view is reparented into
    // the layout and centred there.
    void setView(QWidget* view)
    {
        if (view_) {
            view_->hide();
            view_->deleteLater();
        }
        view_ = view;
        if (view_) {
            view_->setParent(this);
            static_cast<QVBoxLayout*>(layout())->addWidget(view_, 0, Qt::AlignCenter);
            view_->show();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is never consumed, so the overlay still handles its own resize.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Dark palettes, with a window lightness under 128, get a heavier mask than light ones.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        p.fillRect(rect(), QColor::fromRgba(dark ? 0x73000000 : 0x1F000000));
    }

    // Releases inside the dialog's view go to the view; one that reaches the
    // mask started outside the dialog.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        // The mouse back button runs the back interceptors instead of counting as a mask click.
        if (e->button() == Qt::BackButton) {
            backInterceptors().dispatch();
            return;
        }
        // A release inside the dialog (its controls ignored it) is no mask click.
        const bool inner = view_ && view_->geometry().contains(e->pos());
        // An outside release dismisses the dialog only when clickMaskDismiss was set.
        if (!inner && clickMaskDismiss_ && dismiss_)
            dismiss_();
    }

private:
    bool clickMaskDismiss_;
    std::function<void()> dismiss_;
    QPointer<QWidget> view_;
};

} // namespace

// Starts with an empty OverlayKeyState; open checks its state() and shows nothing while that is
// null.
OverlayDialogManager::OverlayDialogManager() :
    overlayState_(std::make_shared<OverlayKeyState>()) { }

OverlayDialogManager::~OverlayDialogManager()
{
    // Waiting callers get their (empty) result instead of waiting forever.
    dismissAll();
    // Also removes any mobile action bar.
    hideMobileActionsOverlay();
}

void OverlayDialogManager::setOverlayState(std::shared_ptr<OverlayKeyState> state)
{
    // A null state is ignored and the current one is kept.
    if (state)
        overlayState_ = std::move(state);
}

QString OverlayDialogManager::noOverlayError()
{
    return QStringLiteral("[OverlayDialogManager] Failed to show dialog, _overlayState is null, call [setOverlayState] first");
}

QString OverlayDialogManager::nextTag()
{
    // Automatic tags are the counter as text, starting at "0"; showLoading draws from the same
    // counter.
    return QString::number(tagCounter_++);
}

std::shared_ptr<Dialog> OverlayDialogManager::open(Builder builder, ShowOptions options, QString* usedTag)
{
    QWidget* overlay = overlayState_->state();
    // Without an overlay nothing is recorded or shown, and no tag is consumed from the counter.
    if (!overlay)
        return nullptr;
    const QString tag = options.tag.isEmpty() ? nextTag() : options.tag;
    if (usedTag)
        *usedTag = tag;

    // A dialog under a tag in use is closed first: once its map entry is
    // replaced nothing could reach it any more to dismiss it.
    if (auto previous = dialogs_.value(tag)) {
        dialogs_.remove(tag);
        order_.removeAll(tag);
        previous->complete();
    }

    auto dialog = std::make_shared<Dialog>();
    dialogs_.insert(tag, dialog);
    order_.append(tag);

    std::weak_ptr<Dialog> weak = dialog;
    // The dialog is held weakly, so the close function does not keep it alive. The map check keeps
    // a late close of a replaced dialog from removing its successor under the same tag, while
    // complete itself ignores repeats.
    Close close = [this, tag, weak](const QVariant& result) {
        auto d = weak.lock();
        if (!d)
            return;
        if (dialogs_.value(tag) == d) {
            dialogs_.remove(tag);
            order_.removeAll(tag);
            backInterceptors().remove(tag);
        }
        d->complete(result);
    };

    // When enabled, a mask click closes the dialog without a result.
    auto* entry = new DialogOverlayEntry(overlay, options.clickMaskDismiss, [close] { close({}); });
    dialog->setEntry(entry);
    // The function below captures its own shared pointer, a cycle that the destroyed connection
    // breaks by clearing it; the builder's rebuild callback holds only a weak pointer, so it
    // cannot extend that life.
    auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [entry = QPointer<DialogOverlayEntry>(entry), builder, close, overlay, rebuild] {
        // Once the entry is gone, a rebuild does nothing.
        if (!entry)
            return;
        std::weak_ptr<std::function<void()>> self = rebuild;
        // Each run calls the builder anew and swaps in the view it returns.
        entry->setView(builder([self] { if (auto r = self.lock()) (*r)(); }, close, overlay));
    };
    // The entry owns the rebuild function through its lifetime.
    QObject::connect(entry, &QObject::destroyed, [rebuild]() mutable { *rebuild = nullptr; });
    (*rebuild)();
    entry->show();
    // Raised so that the newest dialog lies above earlier entries in the overlay.
    entry->raise();

    const bool backDismiss = options.backDismiss;
    // With backDismiss off the dialog stays open, yet it still swallows the back action.
    backInterceptors().add(tag, [close, backDismiss] {
        if (backDismiss)
            close({});
        return true; // the dialog keeps the window from navigating back
    });
    return dialog;
}

QCoro::Task<QVariant> OverlayDialogManager::show(Builder builder, ShowOptions options)
{
    auto dialog = open(std::move(builder), std::move(options));
    // Without an overlay the task fails with noOverlayError's text as a std::runtime_error.
    if (!dialog)
        throw std::runtime_error(noOverlayError().toStdString());
    // The dialog can already be complete, for example closed while it was built, so waiting is
    // skipped for a signal that has already fired.
    if (!dialog->isCompleted())
        co_await qCoro(dialog.get(), &Dialog::completed);
    co_return dialog->result();
}

void OverlayDialogManager::dismissByTag(const QString& tag)
{
    // An unknown tag only clears the order and interceptor entries; nothing is completed.
    auto d = dialogs_.take(tag);
    order_.removeAll(tag);
    backInterceptors().remove(tag);
    if (d)
        d->complete();
}

void OverlayDialogManager::dismissAll()
{
    // The order is copied and the dialogs collected before the maps are cleared, then they are
    // completed oldest first, so completion handlers that open or dismiss dialogs find the manager
    // already empty.
    const QStringList tags = order_;
    QList<std::shared_ptr<Dialog>> open;
    for (const QString& t : tags) {
        open << dialogs_.value(t);
        backInterceptors().remove(t);
    }
    dialogs_.clear();
    order_.clear();
    for (auto& d : open)
        if (d)
            d->complete();
}

QString OverlayDialogManager::showLoading(const QString& text, std::function<void()> onCancel, bool showCancel)
{
    const QString tag = nextTag();
    // Cancel dismisses every dialog of the manager, not only this loading one, and only then calls
    // onCancel.
    auto cancel = [this, onCancel] {
        dismissAll();
        if (onCancel)
            onCancel();
    };
    ShowOptions options;
    // An explicit tag is used so that it can be returned to the caller for a later dismissByTag.
    options.tag = tag;
    open(
        [text, cancel, showCancel](std::function<void()>, Close, QWidget*) -> QWidget* {
            auto* content = new QWidget;
            // Capped at 240 pixels wide; the label wraps within that width.
            content->setMaximumWidth(240);
            auto* col = new QVBoxLayout(content);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);
            col->addSpacing(30);
            auto* spinner = new BusySpinner(QColor::fromRgba(0xFF0070FF));
            col->addWidget(spinner, 0, Qt::AlignHCenter);
            col->addSpacing(20);
            auto* label = new QLabel(dialogTr(text));
            QFont f = label->font();
            f.setPixelSize(14);
            label->setFont(f);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            col->addWidget(label);
            col->addSpacing(20);
            auto* button = dialogButton(QStringLiteral("Cancel"), cancel);
            // In its layout first: shown without a parent, it would be a
            // window of its own.
            col->addWidget(button, 0, Qt::AlignHCenter);
            button->setVisible(showCancel);
            CustomAlertDialog::Config c;
            c.content = content;
            // Escape cancels only when a Cancel button is shown.
            if (showCancel)
                c.onCancel = cancel;
            return new CustomAlertDialog(c);
        },
        options);
    return tag;
}

void OverlayDialogManager::showMobileActionsOverlay(std::function<QWidget*(QWidget*, std::function<void()>)> makeBar)
{
    QWidget* overlay = overlayState_->state();
    // Only one bar exists at a time; a call does nothing while a bar is shown, without an overlay
    // or a factory, or when the factory returns null.
    if (mobileActions_ || !overlay || !makeBar)
        return;
    QWidget* bar = makeBar(overlay, [this] { hideMobileActionsOverlay(); });
    if (!bar)
        return;
    const QSize size = overlay->size();
    bar->setParent(overlay);
    // Example: an 800x600 overlay puts the 200x45 bar at x 300, y 475, centred and 80 pixels above
    // the bottom edge.
    bar->setGeometry((size.width() - 200) / 2, size.height() - 45 - 80, 200, 45);
    bar->show();
    bar->raise();
    mobileActions_ = bar;
    // mobileActionsVisible mirrors whether a bar exists.
    mobileActionsVisible.set(true);
}

void OverlayDialogManager::hideMobileActionsOverlay()
{
    if (!mobileActions_)
        return;
    mobileActions_->hide();
    mobileActions_->deleteLater();
    mobileActions_ = nullptr;
    mobileActionsVisible.set(false);
}
