/*
 * Shows the login panel and a sign-out confirmation through an OverlayDialogManager. Each show
 * function gives dialogs.open a builder that receives a close function and returns a
 * CustomAlertDialog. The dialog's buttons and its Enter and Escape handlers all end in that close
 * function. The forms without arguments go through withRegistry, which supplies the manager and
 * the AccountContext from the shared registry.
 */
#include "login_dialogs.h"

#include "asset_pixmap.h"
#include "custom_alert_dialog.h"
#include "dialog.h"
#include "dialog_button.h"
#include "login_panel.h"
#include "overlay_dialog_manager.h"
#include "shared_registry.h"
#include "user_instance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QtDebug>

namespace {

// Passes the registry's manager and account context to show and returns its result. If either
// lookup fails, it logs and returns null without showing anything.
template <class F>
std::shared_ptr<Dialog> withRegistry(F&& show)
{
    auto& registry = rx::SharedRegistry::instance();
    const auto dialogs = registry.find<OverlayDialogManager>();
    const auto context = registry.find<AccountContext>();
    if (!dialogs || !context) {
        qDebug() << "no account services in this window";
        return nullptr;
    }
    return show(*dialogs, *context);
}

} // namespace

std::shared_ptr<Dialog> showLoginPanel(OverlayDialogManager& dialogs, AccountContext context)
{
    // The builder copies the context, so the panel keeps its own AccountContext. The builder
    // ignores its first and third arguments.
    return dialogs.open([context](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        // This becomes LoginPanel's close callback, so the panel's own close button closes the
        // dialog with an empty value.
        auto closeLogged = [close] {
            qDebug().noquote() << "close close";
            close({});
        };
        CustomAlertDialog::Config c;
        c.content = new LoginPanel(context, closeLogged);
        // Enter and Escape do nothing here.
        c.onSubmit = [] {};
        c.onCancel = [] {};
        auto* dialog = new CustomAlertDialog(c);
        // The panel has a fixed size; the dialog's scroll area shows all of it.
        if (auto* scroll = dialog->findChild<QScrollArea*>())
            scroll->setMinimumSize(scroll->widget()->sizeHint());
        return dialog;
    });
}

std::shared_ptr<Dialog> showLoginPanel()
{
    return withRegistry([](OverlayDialogManager& d, const AccountContext& c) { return showLoginPanel(d, c); });
}

std::shared_ptr<Dialog> showLogoutPanel(OverlayDialogManager& dialogs, AccountContext context)
{
    return dialogs.open([context](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* title = new QWidget;
        auto* row = new QHBoxLayout(title);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* icon = new QLabel;
        icon->setPixmap(assetPixmap(QStringLiteral("alert_icon.png"), 20));
        row->addWidget(icon);
        auto* text = new QLabel(QStringLiteral("温馨提示"));
        QFont f = text->font();
        f.setBold(true);
        text->setFont(f);
        row->addWidget(text, 1);

        // Cancel closes with an empty value. OK calls logout on the context's user first and then
        // closes with true, so true only ever follows a logout.
        auto cancel = [close] { close({}); };
        auto ok = [close, user = context.user] {
            user->logout();
            close(true);
        };
        CustomAlertDialog::Config c;
        c.title = title;
        c.content = new QLabel(QStringLiteral("确定退出登录？"));
        auto* cancelButton = dialogButton(QStringLiteral("Cancel"), cancel, {}, {}, true);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        auto* okButton = dialogButton(QStringLiteral("OK"), ok);
        okButton->setObjectName(QStringLiteral("okButton"));
        c.actions = {cancelButton, okButton};
        // Enter does the same as OK and Escape the same as Cancel, so the keyboard never bypasses
        // the logout step.
        c.onSubmit = ok;
        c.onCancel = cancel;
        return new CustomAlertDialog(c);
    });
}

std::shared_ptr<Dialog> showLogoutPanel()
{
    return withRegistry([](OverlayDialogManager& d, const AccountContext& c) { return showLogoutPanel(d, c); });
}
