#include "dialog_text_field.h"

#include "custom_alert_dialog.h"
#include "dialog_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* smallText(const QString& text, const QString& color)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true); // long texts wrap instead of widening the dialog
    if (!color.isEmpty())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    // Only hidden here: shown before a layout takes it, a label without a
    // parent would be a window of its own.
    if (text.isEmpty())
        l->hide();
    return l;
}

} // namespace

DialogTextField::DialogTextField(const QString& title, const QString& errorText, const Options& options, QWidget* parent) :
    QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(2);
    auto* label = new QLabel(title);
    col->addWidget(label);
    label->setVisible(!title.isEmpty());

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    if (options.prefixIcon)
        row->addWidget(options.prefixIcon);
    edit_ = new QLineEdit;
    edit_->setPlaceholderText(options.hintText);
    edit_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    row->addWidget(edit_, 1);
    if (options.suffixIcon)
        row->addWidget(options.suffixIcon);
    col->addLayout(row);
    label->setBuddy(edit_);

    col->addWidget(smallText(options.helperText, {}));
    error_ = smallText(errorText, QStringLiteral("#D32F2F"));
    col->addWidget(error_);
    setObscureText(options.obscureText);
    setFocusProxy(edit_);
}

void DialogTextField::setErrorText(const QString& errorText)
{
    error_->setText(errorText);
    error_->setVisible(!errorText.isEmpty());
}

void DialogTextField::setObscureText(bool obscure)
{
    edit_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void DialogTextField::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    QTimer::singleShot(0, edit_, [this] { takeFocusFirst(); });
}

void DialogTextField::takeFocusFirst()
{
    if (!edit_->isVisible() || dialogFocus::coveringQuestion(edit_))
        return;
    // Fields that show together (a user name over its password) each ask
    // for the focus, in their order; the first keeps it, so what the user
    // types at once goes into the first field and never masked into a
    // later one. Nor does a field that shows later take the focus from a
    // field the user is typing in.
    QWidget* scope = this;
    while (scope->parentWidget() && !scope->isWindow() && !qobject_cast<CustomAlertDialog*>(scope))
        scope = scope->parentWidget();
    QWidget* focus = window()->focusWidget();
    if (focus && focus != edit_ && qobject_cast<QLineEdit*>(focus) && focus->isVisible() && scope->isAncestorOf(focus))
        return;
    edit_->setFocus(Qt::OtherFocusReason);
}
