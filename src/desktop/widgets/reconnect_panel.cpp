/*
 * Builds the reconnect alert through the overlay dialog manager. The builder makes a title row
 * with an icon and bold text, a message label and two buttons, and wraps them in a
 * CustomAlertDialog that retries on submit.
 */
#include "reconnect_panel.h"

#include "asset_pixmap.h"
#include "custom_alert_dialog.h"
#include "dialog.h"
#include "dialog_button.h"
#include "overlay_dialog_manager.h"

#include <QHBoxLayout>
#include <QLabel>

std::shared_ptr<Dialog> showReconnectPanel(OverlayDialogManager& dialogs, std::function<void()> onRetry,
                                           std::function<void()> onQuit)
{
    // Both callbacks are captured by value, so the builder still holds them whenever the manager
    // runs it. The three arguments the manager passes go unused.
    return dialogs.open([onRetry, onQuit](std::function<void()>, OverlayDialogManager::Close, QWidget*) -> QWidget* {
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

        CustomAlertDialog::Config c;
        c.title = title;
        auto* content = new QLabel(QStringLiteral("服务器连接失败，是否继续重试？"));
        content->setObjectName(QStringLiteral("reconnectText"));
        c.content = content;
        auto* quit = dialogButton(QStringLiteral("退出"), onQuit, {}, {}, true);
        quit->setObjectName(QStringLiteral("quitButton"));
        auto* retry = dialogButton(QStringLiteral("重试"), onRetry);
        retry->setObjectName(QStringLiteral("retryButton"));
        c.actions = {quit, retry};
        // Submitting the dialog runs the same callback as the 重试 button, so the default action is
        // a retry.
        c.onSubmit = onRetry;
        return new CustomAlertDialog(c);
    });
}
