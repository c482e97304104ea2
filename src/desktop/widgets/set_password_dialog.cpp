/*
 * Builds the Set Password dialog inside the overlay dialog manager: a line edit, an error line and
 * a row of rule chips that is rebuilt from PasswordRules whenever the text changes. The OK button
 * and the dialog's Enter action both run submit. Submit disables OK and awaits the caller's store
 * callback. It then shows the returned error text, or closes the dialog with true, while Cancel
 * closes it with no value. A busy flag and QPointer guards are shared by every copy of the OK
 * action, so a second submit cannot start during the wait, and a dialog destroyed meanwhile is
 * noticed.
 */
#include "set_password_dialog.h"

#include "custom_alert_dialog.h"
#include "dialog.h"
#include "dialog_button.h"
#include "dialog_port.h"
#include "overlay_dialog_manager.h"
#include "password_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// Empties the row first, deleting both each widget and its layout item, because takeAt only
// detaches them; without this every keystroke would add a fresh chip set beside the old one. The
// trailing stretch comes out too, as an item whose widget is null. It then adds one label per
// evaluated rule and a new stretch that keeps the chips packed to the left.
void fillChips(QHBoxLayout* row, const QString& text)
{
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& rule : PasswordRules::evaluate(text, dialogTr)) {
        auto* chip = new QLabel(rule.label);
        chip->setObjectName(rule.met ? QStringLiteral("ruleMet") : QStringLiteral("ruleUnmet"));
        chip->setStyleSheet(rule.met ? QStringLiteral("background: #D2F7E6; color: #00C261; border-radius: 4px; padding: 2px 8px;")
                                     : QStringLiteral("background: #FFCCCC; color: #FF0000; border-radius: 4px; padding: 2px 8px;"));
        row->addWidget(chip);
    }
    row->addStretch();
}

QCoro::Task<> submit(QPointer<QLineEdit> entry, QPointer<QLabel> error, QPointer<QPushButton> ok, StorePassword store,
                     OverlayDialogManager::Close close, std::shared_ptr<bool> busy)
{
    // A click or Enter while a store is still awaited, or after the entry is gone, does nothing.
    if (*busy || !entry)
        co_return;
    *busy = true;
    ok->setEnabled(false);
    std::optional<QString> failure;
    try {
        // Store yields no value on success, or the message to show under the entry.
        failure = co_await store(entry->text());
    } catch (const std::exception& e) {
        qDebug() << "storing the password failed:" << e.what();
        failure = dialogTr(QStringLiteral("Failed to set the password, please try again"));
    }
    *busy = false;
    if (!entry)
        co_return; // the dialog went meanwhile
    ok->setEnabled(true);
    if (failure) {
        error->setText(*failure);
        co_return;
    }
    error->clear();
    // Closing with true tells the manager the password was stored; Cancel closes with an empty
    // value instead.
    close(true);
}

} // namespace

std::shared_ptr<Dialog> showSetPasswordDialog(OverlayDialogManager& dialogs, const QString& initial, StorePassword store)
{
    return dialogs.open([initial, store](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* title = new QLabel(dialogTr(QStringLiteral("Set Password")));
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(14);
        title->setFont(f);

        auto* content = new QWidget;
        content->setMinimumWidth(500);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* entry = new QLineEdit(initial, content);
        entry->setObjectName(QStringLiteral("passwordEntry"));
        entry->setFixedHeight(40);
        entry->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #DDDDDD; border-radius: 4px; padding: 0 8px; }"));
        col->addWidget(entry);
        auto* error = new QLabel(content);
        error->setTextFormat(Qt::PlainText);
        error->setObjectName(QStringLiteral("passwordError"));
        error->setStyleSheet(QStringLiteral("color: red; font-size: 12px;"));
        // Always in the layout, so an error does not push the chips out of sight.
        error->setMinimumHeight(error->fontMetrics().height());
        col->addWidget(error);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(4);
        col->addLayout(chips);
        // Fills the chips for the initial text, so a prefilled password shows its rule state
        // before any typing.
        fillChips(chips, initial);
        // Editing clears the error line, so a message about the previous text does not stay beside
        // new input. Content is the context object, so the connection goes away with the content
        // widget.
        QObject::connect(entry, &QLineEdit::textChanged, content, [chips, error](const QString& text) {
            fillChips(chips, text);
            error->clear();
        });

        // One flag for this dialog, copied into every copy of the OK action, so the button and
        // Enter share the guard.
        auto busy = std::make_shared<bool>(false);
        auto* okButton = dialogButton(QStringLiteral("OK"), {});
        okButton->setObjectName(QStringLiteral("okButton"));
        // Guarded pointers let submit find out, after its await, whether the dialog's widgets were
        // deleted.
        QPointer<QLineEdit> entryRef(entry);
        QPointer<QLabel> errorRef(error);
        QPointer<QPushButton> okRef(okButton);
        auto ok = [=] { submit(entryRef, errorRef, okRef, store, close, busy); };
        QObject::connect(okButton, &QPushButton::clicked, okButton, ok);
        auto cancel = [close] { close({}); };
        auto* cancelButton = dialogButton(QStringLiteral("Cancel"), cancel, {}, {}, true);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));

        CustomAlertDialog::Config c;
        c.title = title;
        c.content = content;
        c.actions = {cancelButton, okButton};
        // Enter takes the same path as the OK button, including the busy guard.
        c.onSubmit = ok;
        c.onCancel = cancel;
        auto* dialog = new CustomAlertDialog(c);
        // The entry takes the focus as the dialog opens, so typing, Enter
        // and Escape work at once.
        dialog->setFocusProxy(entry);
        return dialog;
    });
}
