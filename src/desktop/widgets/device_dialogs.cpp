/*
 * Opens the device-list dialogs through an OverlayDialogManager and shows the row menu. Each
 * dialog is built in a closure that the manager calls with a close function. The rename and delete
 * dialogs run the model's submit call as a coroutine and close only when it reports success,
 * staying open otherwise. The rename dialog also shares a busy flag with the model, which drives
 * its progress bar.
 */
#include "device_dialogs.h"

#include "asset_pixmap.h"
#include "custom_alert_dialog.h"
#include "detached_task.h"
#include "device_detail_panel.h"
#include "device_list_model.h"
#include "dialog.h"
#include "dialog_button.h"
#include "menu_entry_button.h"
#include "overlay_dialog_manager.h"
#include "popup_menu_route.h"
#include "show_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// An image beside a bold caption: the heading of the device dialogs.
QHBoxLayout* headingRow(const QString& image, int size, const QString& text)
{
    // The image is loaded at the given size and the caption is bold plain text; the trailing
    // stretch pushes both to the left.
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(assetPixmap(image, size));
    row->addWidget(icon);
    auto* caption = new QLabel(text);
    caption->setTextFormat(Qt::PlainText);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    row->addWidget(caption);
    row->addStretch();
    return row;
}

// The dialog with Cancel and OK under its content; Enter submits, Escape cancels.
CustomAlertDialog* okCancelDialog(QWidget* title, QWidget* content, const std::function<void()>& ok, const std::function<void()>& cancel)
{
    // Cancel is listed before OK, and the same callbacks serve Enter and Escape, so keys and
    // buttons act alike.
    auto* okButton = dialogButton(QStringLiteral("OK"), ok);
    okButton->setObjectName(QStringLiteral("okButton"));
    auto* cancelButton = dialogButton(QStringLiteral("Cancel"), cancel, {}, {}, true);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    CustomAlertDialog::Config c;
    c.title = title;
    c.content = content;
    c.actions = {cancelButton, okButton};
    c.onSubmit = ok;
    c.onCancel = cancel;
    return new CustomAlertDialog(c);
}

} // namespace

std::shared_ptr<Dialog> showDeviceDetails(OverlayDialogManager& dialogs, const Peer& peer)
{
    // The peer is captured by value, so the panel shows the record as it was at opening; "关闭"
    // calls close with an empty result.
    return dialogs.open([peer](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        CustomAlertDialog::Config c;
        c.content = new DeviceDetailPanel([close] { close({}); }, peer);
        return new CustomAlertDialog(c);
    });
}

QCoro::Task<> showRenameDialog(OverlayDialogManager& dialogs, std::shared_ptr<DeviceListModel> model, QString id)
{
    // The dialog opens only after the current alias has been read; an empty optional means it
    // could not be, and nothing is shown.
    const std::optional<QString> alias = co_await model->getAlias(id);
    if (!alias)
        co_return;
    // Shared between the progress bar and submitRename, which is handed it while the rename runs.
    auto inProgress = std::make_shared<rx::RxBool>(false);
    dialogs.open([model, id, initial = *alias, inProgress](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* title = new QWidget;
        QHBoxLayout* titleRow = headingRow(QStringLiteral("alert_icon.png"), 20, QStringLiteral("修改备注名"));
        titleRow->setContentsMargins(0, 0, 0, 0);
        title->setLayout(titleRow);

        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("renameContent"));
        content->setMinimumWidth(360);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* box = new QFrame(content);
        box->setFixedHeight(40);
        box->setObjectName(QStringLiteral("renameBox"));
        box->setStyleSheet(QStringLiteral("#renameBox { background: white; border-bottom: 1px solid #DDDDDD; }"));
        auto* boxRow = new QVBoxLayout(box);
        boxRow->setContentsMargins(8, 0, 8, 0);
        auto* entry = new QLineEdit(initial, box);
        entry->setObjectName(QStringLiteral("renameEntry"));
        entry->setPlaceholderText(QStringLiteral("修改备注名"));
        entry->setFrame(false);
        boxRow->addWidget(entry);
        col->addWidget(box);
        auto* progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("renameProgress"));
        // A range of 0 to 0 makes the bar an indeterminate busy indicator.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(3);
        progress->setVisible(inProgress->value());
        col->addWidget(progress);
        // The bar follows the state for as long as it lives.
        QPointer<QProgressBar> bar(progress);
        // listen returns a subscription id; the QPointer check covers a call arriving after the
        // bar is gone.
        const int sub = inProgress->listen([bar](bool on) {
            if (bar)
                bar->setVisible(on);
        });
        // Unsubscribing when the bar is destroyed removes the listener; the captured shared
        // pointer keeps the flag alive until then.
        QObject::connect(progress, &QObject::destroyed, [inProgress, sub] { inProgress->unlisten(sub); });
        // Deferring to the event loop sets the focus after the dialog has been shown.
        QTimer::singleShot(0, entry, [entry] { entry->setFocus(); });

        QPointer<QLineEdit> entryRef(entry);
        // The text is read at click time; if the entry is already gone the click does nothing.
        auto ok = [model, id, entryRef, inProgress, close] {
            if (!entryRef)
                return;
            const QString text = entryRef->text();
            // The coroutine lambda takes everything as by-value parameters, which are kept in its
            // frame; captures would live in the temporary lambda object, which is gone before the
            // coroutine resumes.
            [](std::shared_ptr<DeviceListModel> m, QString peerId, QString t, std::shared_ptr<rx::RxBool> busy,
               OverlayDialogManager::Close done) -> QCoro::Task<> {
                // A failed rename leaves the dialog open with the entry text intact.
                if (co_await m->submitRename(peerId, t, busy))
                    done(true);
            }(model, id, text, inProgress, close);
        };
        return okCancelDialog(title, content, ok, [close] { close({}); });
    });
}

std::shared_ptr<Dialog> showDeleteDialog(OverlayDialogManager& dialogs, std::shared_ptr<DeviceListModel> model, QString id)
{
    return dialogs.open([model, id](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("deleteContent"));
        content->setMinimumWidth(300);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->addLayout(headingRow(QStringLiteral("delete_red.png"), 22, QStringLiteral("温馨提示")));
        auto* question = new QLabel(QStringLiteral("确定删除该设备？"));
        question->setObjectName(QStringLiteral("deleteQuestion"));
        question->setContentsMargins(30, 6, 0, 0);
        col->addWidget(question);

        // Same pattern as the rename: the delete runs as a coroutine taking its values by value,
        // and the dialog closes only when submitDelete reports success.
        auto ok = [model, id, close] {
            [](std::shared_ptr<DeviceListModel> m, QString peerId, OverlayDialogManager::Close done) -> QCoro::Task<> {
                if (co_await m->submitDelete(peerId))
                    done(true);
            }(model, id, close);
        };
        return okCancelDialog(nullptr, content, ok, [close] { close({}); });
    });
}

void showDeviceMenu(QWidget* context, QPoint windowPos, DeviceMenuActions actions)
{
    // Without a context widget in a window there is nothing to anchor the menu to.
    if (!context || !context->window())
        return;
    const auto entry = [](const QString& label, std::function<void()> action) {
        return std::make_shared<MenuEntryButton>(MenuEntryButton::text(label), std::move(action), QMargins(12, 0, 12, 0), true);
    };
    const std::vector<std::shared_ptr<MenuEntryBase>> entries {
        entry(QStringLiteral("编辑设备"), std::move(actions.rename)),
        entry(QStringLiteral("设备详情"), std::move(actions.details)),
        entry(QStringLiteral("删除设备"), std::move(actions.remove)),
    };
    QWidget* window = context->window();
    const MenuConfig config {30, 12, 110, QColor::fromRgba(0xFF0070FF)};
    // A 1 x 1 rectangle at the window point is the anchor, given relative to the window's size.
    const QRect anchor(windowPos, QSize(1, 1));
    PopupMenuRoute* route = showMenu(context, RelativeRect::fromRect(anchor, window->size()), buildMenuItems(entries, context, config));
    // The route may be null, in which case it is left unnamed.
    if (route)
        route->setObjectName(QStringLiteral("deviceMenu"));
}
