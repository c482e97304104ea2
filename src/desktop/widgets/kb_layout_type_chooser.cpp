/*
 * Places the "ISO" and "Not ISO" choosers, each 176 px wide, side by side with an 8 px divider,
 * centred by stretches. Both share one chosen observable and callback. The free functions open
 * this chooser inside an overlay dialog.
 */
#include "kb_layout_type_chooser.h"

#include "custom_alert_dialog.h"
#include "dialog_button.h"
#include "kb_layout_choice.h"
#include "overlay_dialog_manager.h"
#include "translation_and_options.h"

#include <QHBoxLayout>
#include <QLabel>

KBLayoutTypeChooser::KBLayoutTypeChooser(rx::Observable<QString>& chosen, KBChooser::Callback callback, int width, int height,
                                         QWidget* parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("KBLayoutTypeChooser"));
    setFixedSize(width, height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(new KBChooser(QStringLiteral("ISO"), 176, chosen, callback));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(8);
    divider->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    row->addWidget(divider);
    row->addWidget(new KBChooser(QStringLiteral("Not ISO"), 176, chosen, callback));
    row->addStretch();
}

// Returns false and shows nothing when there is no choice or needsChooser declines. Otherwise it
// opens the dialog for the local platform derived from the peer's.
bool showKBLayoutTypeChooserIfNeeded(const QString& peerPlatform, OverlayDialogManager& dialogs, std::shared_ptr<KbLayoutChoice> choice)
{
    if (!choice || !choice->needsChooser(peerPlatform))
        return false;
    showKBLayoutTypeChooser(KbLayoutChoice::localPlatformFor(peerPlatform), dialogs, choice);
    return true;
}

void showKBLayoutTypeChooser(const QString& localPlatform, OverlayDialogManager& dialogs, std::shared_ptr<KbLayoutChoice> choice)
{
    // The dialog manager calls this factory to build the dialog. The lambdas hold choice as a
    // shared_ptr, so it lives as long as the dialog's callbacks.
    dialogs.open([localPlatform, choice](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* title = new QLabel(KbLayoutChoice::dialogTitle(localPlatform, translate(QStringLiteral("Select local keyboard type"))));
        // Plain text, so the title is never read as rich text.
        title->setTextFormat(Qt::PlainText);
        CustomAlertDialog::Config cfg;
        cfg.title = title;
        // The chooser is bound to choice->type. Each pick is forwarded to choice->choose, whose
        // answer decides whether type moves.
        cfg.content = new KBLayoutTypeChooser(choice->type, [choice](QString option) { return choice->choose(std::move(option)); });
        cfg.actions = {dialogButton(
            QStringLiteral("Close"), [close] { close(QVariant()); }, {}, {}, true)};
        // The Close button and cancelling both close with an empty QVariant, so the dialog returns
        // no result.
        cfg.onCancel = [close] { close(QVariant()); };
        cfg.maxContentWidth = 1000;
        auto* dialog = new CustomAlertDialog(cfg);
        dialog->setObjectName(QStringLiteral("kbLayoutTypeDialog"));
        return dialog;
    });
}
