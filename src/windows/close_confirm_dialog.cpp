/*
 * Shows a warning dialog on the instance's global overlay dialog manager, asking whether to
 * disconnect all devices and whether to ask again next time. The builder passed to show makes the
 * title row, the text and checkbox, and the Cancel and OK buttons. The checkbox and OK share one
 * heap flag that the builder's lambdas capture. OK saves the flag as an option and closes with
 * true, and Cancel closes with an empty value. The task yields true only for a boolean true
 * result.
 */
#include "close_confirm_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

#include "custom_alert_dialog.h"
#include "dialog_button.h"
#include "dialog_port.h"
#include "overlay_dialog_manager.h"
#include "shared_registry.h"
#include "windows_runtime.h"

OverlayDialogManager& globalDialogManager()
{
    // The factory runs only when nothing is registered under the empty tag, so every caller gets
    // the same manager.
    return *rx::SharedRegistry::instance().putIfAbsent<OverlayDialogManager>(QString(),
                                                                             [] { return new OverlayDialogManager; });
}

QCoro::Task<bool> closeConfirmDialog()
{
    OverlayDialogManager* dm = &globalDialogManager();
    // Shared so that the checkbox's toggle handler and the OK action, which both outlive the
    // builder call, read and write one value; it starts true, so the box starts checked.
    auto confirm = std::make_shared<bool>(true);
    // The builder becomes a std::function, a temporary of the call. Made
    // inside the awaited expression, GCC 12 destroys such a temporary once
    // at the suspension and again when the expression ends; so the call
    // runs first and only its task is awaited.
    auto shown = dm->show([confirm](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* title = new QWidget;
        auto* tr = new QHBoxLayout(title);
        tr->setContentsMargins(0, 0, 0, 0);
        tr->setSpacing(10);
        auto* icon = new QLabel;
        QPixmap pm(QStringLiteral(":/assets/alert_icon.png"));
        // When the asset cannot be loaded, a 20×20 mark is painted by hand so the title row still
        // has an icon.
        if (pm.isNull()) {
            pm = QPixmap(20, 20);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0xFFFF9800));
            p.setPen(Qt::NoPen);
            p.drawEllipse(0, 0, 20, 20);
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(10, 5, 10, 11);
            p.drawPoint(10, 15);
        }
        // Scaling both sources to 20×20 keeps the title row the same height whichever pixmap is
        // used.
        icon->setPixmap(pm.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        tr->addWidget(icon);
        auto* warning = new QLabel(dialogTr(QStringLiteral("Warning")));
        QFont f = warning->font();
        f.setBold(true);
        f.setPointSizeF(14);
        warning->setFont(f);
        tr->addWidget(warning, 1);

        auto* content = new QWidget;
        content->setMaximumWidth(1000);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new QLabel(dialogTr(QStringLiteral("Disconnect all devices?"))));
        auto* box = new QCheckBox(dialogTr(QStringLiteral("Confirm before closing multiple tabs")));
        box->setObjectName(QStringLiteral("confirmBox"));
        box->setChecked(*confirm);
        QObject::connect(box, &QCheckBox::toggled, [confirm](bool on) { *confirm = on; });
        col->addWidget(box);

        // Closing with an empty QVariant makes the final check yield false.
        auto cancel = [close] { close({}); };
        auto ok = [close, confirm] {
            // "enable-" options: on is the empty text, off is "N".
            windowServices().core->mainSetLocalOption(QStringLiteral("enable-confirm-closing-tabs"),
                                                      *confirm ? QString() : QStringLiteral("N"));
            close(true);
        };
        CustomAlertDialog::Config c;
        c.title = title;
        c.content = content;
        auto* cancelButton = dialogButton(QStringLiteral("Cancel"), cancel, {}, {}, true);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        auto* okButton = dialogButton(QStringLiteral("OK"), ok);
        okButton->setObjectName(QStringLiteral("okButton"));
        c.actions = {cancelButton, okButton};
        // Submitting or cancelling the dialog runs the same lambdas as the buttons. So only the OK
        // path writes the option.
        c.onSubmit = ok;
        c.onCancel = cancel;
        return new CustomAlertDialog(c);
    });
    const QVariant result = co_await std::move(shown);
    // Any result other than a boolean true counts as not confirmed, for example the empty value
    // from Cancel.
    co_return result.type() == QVariant::Bool&& result.toBool();
}
