/*
 * Shows the update offer and the download panel through the overlay dialog manager. The offer
 * shows the version line and optional details as plain text. Its OK button opens the download
 * panel above the offer, and an ignore button, present only when canIgnore is set, dismisses every
 * dialog. The download panel has no buttons. It calls launcher->launch(url) from a zero-delay
 * timer, once control returns to the event loop. The launcher is held by shared pointer in each
 * lambda that uses it.
 */
#include "update_panels.h"

#include "custom_alert_dialog.h"
#include "dialog.h"
#include "dialog_button.h"
#include "download_panel.h"
#include "overlay_dialog_manager.h"
#include "update_launcher.h"
#include "update_panel_content.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A new label each call, since both panels need their own title widget.
QLabel* titleLabel()
{
    auto* title = new QLabel(QStringLiteral("检查更新"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    return title;
}

} // namespace

std::shared_ptr<Dialog> showUpdatePanel(OverlayDialogManager& dialogs, const UpdatePanelContent& content,
                                        std::shared_ptr<UpdateLauncher> launcher)
{
    // Kept as a pointer because the buttons dereference it later, so the manager must outlive the
    // panel's buttons.
    OverlayDialogManager* manager = &dialogs;
    return dialogs.open([content, launcher, manager](std::function<void()>, OverlayDialogManager::Close, QWidget*) -> QWidget* {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        // The version and the notes come from the server.
        auto* version = new QLabel(content.versionLine);
        // Plain text, so server-provided text is never rendered as markup.
        version->setTextFormat(Qt::PlainText);
        version->setObjectName(QStringLiteral("updateVersion"));
        col->addWidget(version);
        if (content.detailsLine) {
            auto* details = new QLabel(*content.detailsLine);
            details->setTextFormat(Qt::PlainText);
            details->setObjectName(QStringLiteral("updateDetails"));
            details->setWordWrap(true);
            // Long notes wrap within 360 px instead of widening the panel.
            details->setMaximumWidth(360);
            col->addWidget(details);
        }

        CustomAlertDialog::Config c;
        c.title = titleLabel();
        c.content = body;
        const QUrl url = content.url;
        // Opens the download panel without closing the offer.
        auto accept = [manager, url, launcher] { showDownloadPanel(*manager, url, launcher); };
        // When the update is forced, the only button is OK.
        if (content.canIgnore) {
            auto* ignore = dialogButton(
                QStringLiteral("忽略"), [manager] { manager->dismissAll(); }, {}, {}, true);
            ignore->setObjectName(QStringLiteral("ignoreButton"));
            c.actions.append(ignore);
        }
        auto* ok = dialogButton(QStringLiteral("确定"), accept);
        ok->setObjectName(QStringLiteral("okButton"));
        c.actions.append(ok);
        // No Enter action: the panel opens two seconds after start-up, while
        // the user may be typing an ID and pressing Enter to connect.
        return new CustomAlertDialog(c);
    });
}

std::shared_ptr<Dialog> showDownloadPanel(OverlayDialogManager& dialogs, const QUrl& url,
                                          std::shared_ptr<UpdateLauncher> launcher)
{
    // The builder ignores the close callback, and the panel gets no actions, so there is no button
    // to close it.
    auto dialog = dialogs.open([](std::function<void()>, OverlayDialogManager::Close, QWidget*) -> QWidget* {
        CustomAlertDialog::Config c;
        c.title = titleLabel();
        c.content = new DownloadPanel;
        return new CustomAlertDialog(c);
    });
    // When open yields no dialog, nothing is launched and the null result is returned.
    if (!dialog)
        return dialog;
    // Once the panel has been drawn.
    QTimer::singleShot(0, [launcher, url] { launcher->launch(url); });
    return dialog;
}
