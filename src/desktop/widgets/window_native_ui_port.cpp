/*
 * Serves native UI requests for one window. Recent peers come from an optional callback; its
 * std::exception failures are logged and turned into an empty string. Peer selection builds a list
 * dialog on the shared overlay dialog manager and answers through onSubmit and onClose. Entry
 * registration is passed on to the plugin UI manager.
 */
#include "window_native_ui_port.h"

#include "custom_alert_dialog.h"
#include "dialog.h"
#include "dialog_port.h"
#include "overlay_dialog_manager.h"
#include "platform_images.h"
#include "plugin_ui_manager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QtDebug>

WindowNativeUiPort::WindowNativeUiPort(std::shared_ptr<OverlayDialogManager> dialogs,
                                       std::shared_ptr<PluginUiManager> entries, RecentPeers recentPeers) :
    dialogs_(std::move(dialogs)),
    entries_(std::move(entries)),
    recentPeers_(std::move(recentPeers))
{
}

QString WindowNativeUiPort::loadRecentPeersSync()
{
    // With no callback bound the answer is an empty string, the same as after a failure.
    if (!recentPeers_)
        return QString();
    try {
        return recentPeers_();
    } catch (const std::exception& e) {
        qDebug() << "mainLoadRecentPeersSync failed:" << e.what();
        return QString();
    }
}

void WindowNativeUiPort::showPeerSelection(const QList<PeerRow>& peers, std::function<void(const QStringList&)> onSubmit,
                                           std::function<void()> onClose)
{
    auto dialog = dialogs_->open([peers, onSubmit, onClose](std::function<void()>, OverlayDialogManager::Close close,
                                                            QWidget*) -> QWidget* {
        auto* title = new QLabel(dialogTr(QStringLiteral("Select a peer")));
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(14);
        title->setFont(f);

        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("peerList"));
        list->setFixedSize(300, 300);
        list->setSpacing(4);
        list->setIconSize(QSize(34, 34));
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QListWidget::item { background: #E8F1FF; border-radius: 12px; padding: 4px 16px; }"));
        // Shared by the click handler and the submit lambda, so both work on the same set of ids;
        // the list itself shows no selection, and this set is the only record of the choice.
        auto chosen = std::make_shared<QStringList>();
        for (const PeerRow& p : peers) {
            auto* item = new QListWidgetItem(QIcon(getPlatformImage(p.platform, 34)), p.label, list);
            item->setData(Qt::UserRole, p.id);
            item->setSizeHint(QSize(280, 50));
        }
        // A click toggles the id: clicking A, then B, then A again submits just [B].
        QObject::connect(list, &QListWidget::itemClicked, list, [chosen](QListWidgetItem* item) {
            const QString id = item->data(Qt::UserRole).toString();
            if (chosen->contains(id))
                chosen->removeAll(id);
            else
                chosen->append(id);
        });
        CustomAlertDialog::Config c;
        c.title = title;
        c.content = list;
        // Enter hands over the choice and closes; Escape closes with none.
        c.onSubmit = [chosen, onSubmit, close] {
            onSubmit(*chosen);
            // The ids are handed to onSubmit before the dialog is closed.
            close(true);
        };
        c.onCancel = [close] { close({}); };
        return new CustomAlertDialog(c);
    });
    // When the manager gives back no dialog, onClose runs at once, so the request still gets an
    // answer.
    if (!dialog) {
        onClose();
        return;
    }
    // However it closes, the request gets its one answer; after a submit
    // this one is ignored.
    QObject::connect(dialog.get(), &Dialog::completed, [onClose](const QVariant&) { onClose(); });
}

void WindowNativeUiPort::registerEntry(const QString& title, std::function<void()> onTap)
{
    // entries_ is used with no null check, so the port must be built with a manager.
    entries_->registerEntry(title, std::move(onTap));
}
