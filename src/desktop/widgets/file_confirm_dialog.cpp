#include "file_confirm_dialog.h"

#include "custom_alert_dialog.h"
#include "dialog_button.h"
#include "formatting.h"
#include "images.h"
#include "overlay_dialog_manager.h"
#include "toast.h"
#include "translation_and_options.h"
#include "visible_name.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

QLabel* text(const QString& t, bool bold = false, bool grey = false)
{
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText); // file names come from the peer
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    if (grey)
        l->setStyleSheet(QStringLiteral("color: grey;"));
    return l;
}

} // namespace

QCoro::Task<FileSessionPort::ConfirmAnswer> showFileConfirmDialog(OverlayDialogManager& dialogs, QString title, QString path,
                                                                  bool isIdentical, bool remember)
{
    auto ticked = std::make_shared<bool>(remember);
    OverlayDialogManager::ShowOptions options;
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    // Made before the wait: the compiler destroys temporaries of an
    // awaited call twice across a suspension.
    auto shown = dialogs.show(
        [=](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
            auto* head = new QWidget;
            auto* hl = new QHBoxLayout(head);
            hl->setContentsMargins(0, 0, 0, 0);
            auto* icon = new QLabel;
            icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
            hl->addWidget(icon);
            hl->addWidget(text(translate(title), true));
            hl->addStretch();

            auto* content = new QWidget;
            auto* cl = new QVBoxLayout(content);
            cl->setContentsMargins(0, 0, 0, 0);
            cl->setSpacing(5);
            cl->addWidget(text(translate(QStringLiteral("This file exists, skip or overwrite this file?"))));
            // The peer's path, as it is: never markup, controls shown.
            auto* pathLabel = text(visibleName(path), false, true);
            pathLabel->setTextFormat(Qt::PlainText);
            pathLabel->setObjectName(QStringLiteral("overwritePath"));
            cl->addWidget(pathLabel);
            if (isIdentical)
                cl->addWidget(text(translate(QStringLiteral("identical_file_tip"))));
            auto* box = new QCheckBox(QStringLiteral("其他文件也同样操作"));
            QFont bf = box->font();
            bf.setPointSize(14);
            box->setFont(bf);
            // The theme rounds indicators without drawing them: draw the box.
            box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #8c8c8c; border-radius: 3px; background: white; }"
                                              "QCheckBox::indicator:checked { background: #0071FF; border-color: #0071FF; }"));
            box->setChecked(*ticked);
            QObject::connect(box, &QCheckBox::toggled, box, [ticked](bool on) { *ticked = on; });
            cl->addWidget(box);

            CustomAlertDialog::Config cfg;
            cfg.title = head;
            cfg.content = content;
            cfg.actions = {dialogButton(
                               QStringLiteral("Cancel"), [close] { close(0); }, {}, {}, true),
                           dialogButton(
                               QStringLiteral("Skip"), [close] { close(-1); }, {}, {}, true),
                           dialogButton(QStringLiteral("OK"), [close] { close(1); })};
            cfg.onSubmit = [close] { close(1); };
            cfg.onCancel = [close] { close(0); };
            auto* dialog = new CustomAlertDialog(cfg);
            dialog->setObjectName(QStringLiteral("overwriteDialog"));
            dialog->setFixedWidth(400);
            dialog->setMinimumHeight(100);
            return dialog;
        },
        options);
    const QVariant result = co_await std::move(shown);
    FileSessionPort::ConfirmAnswer answer;
    answer.remember = *ticked;
    // Closed without an answer (the session's dialogs went): skip.
    if (result.isValid() && result.toInt() != -1)
        answer.decision = result.toInt() == 1;
    co_return answer;
}
