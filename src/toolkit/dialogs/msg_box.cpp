/*
 * Builds a session's message box: a content widget with an alert icon, a bold title and a wrapping
 * body, shown as a CustomAlertDialog whose buttons come from the layout rules for the box's type.
 * msgBox first dismisses every dialog of the manager, then opens the new one under the tag from
 * msgBoxTag. OK dismisses everything and, unless the type contains "custom" or this is a
 * port-forward instance, closes the peer's connection. Cancel and Close only dismiss.
 */
#include "msg_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include <QVBoxLayout>
#include <algorithm>

#include "custom_alert_dialog.h"
#include "dialog_button.h"
#include "dialog_port.h"
#include "msg_box_rules.h"
#include "overlay_dialog_manager.h"

namespace {

// Builds the selectable, wrapping, 14-pixel plain-text label used for both the title and the body.
QLabel* text14(const QString& text, bool bold)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setPixelSize(14);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText); // texts from the core are shown, never interpreted
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// The alert image from the program's assets, else a drawn stand-in.
QPixmap alertPixmap(const QString& asset)
{
    // The asset is looked up in the Qt resource system; an image that is found is scaled to fit 24
    // by 24 while keeping its aspect ratio.
    QPixmap pm(QStringLiteral(":/") + asset);
    if (!pm.isNull())
        return pm.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pm = QPixmap(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Without the image, the file name picks the shape drawn: a tick for alert_v.png, a cross for
    // alert_x.png, and an exclamation mark for anything else.
    const bool ok = asset.endsWith(QLatin1String("alert_v.png"));
    const bool bad = asset.endsWith(QLatin1String("alert_x.png"));
    p.setBrush(ok ? QColor(0xFF4CAF50) : bad ? QColor(0xFFF44336)
                                             : QColor(0xFFFF9800));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 22, 22);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    if (ok) {
        p.drawLine(QPointF(7, 12.5), QPointF(10.5, 16));
        p.drawLine(QPointF(10.5, 16), QPointF(17, 8.5));
    } else if (bad) {
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    } else {
        p.drawLine(QPointF(12, 6.5), QPointF(12, 13.5));
        p.drawPoint(QPointF(12, 17.5));
    }
    return pm;
}

QWidget* msgboxContent(const QString& type, const QString& title, const QString& text)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // A type without an icon path gets no image; the "asset" property records which asset the
    // label shows.
    const QString icon = msgboxIconPath(type);
    if (!icon.isEmpty()) {
        auto* img = new QLabel;
        img->setObjectName(QStringLiteral("msgboxIcon"));
        img->setProperty("asset", icon);
        img->setPixmap(alertPixmap(icon));
        row->addWidget(img);
    }
    row->addWidget(text14(dialogTr(title), true), 1);
    col->addLayout(row);
    auto* body = text14(msgboxTranslateText(text, dialogTr), false);
    body->setObjectName(QStringLiteral("msgboxBody"));
    // A wrapping label asks for a narrow box of its own: the text takes the
    // width it needs on one line, up to 400, before it wraps.
    int longest = 0;
    for (const QString& line : body->text().split(QLatin1Char('\n')))
        longest = std::max(longest, body->fontMetrics().horizontalAdvance(line));
    body->setMinimumWidth(std::min(longest + 2, 400));
    col->addWidget(body);
    return w;
}

std::shared_ptr<Dialog> msgBox(const QString& sessionId, const QString& type, const QString& title,
                               const QString& text, const QString& link, OverlayDialogManager& dialogManager,
                               std::optional<bool> hasCancel, ReconnectFn reconnect,
                               const std::optional<QString>& peerId)
{
    dialogManager.dismissAll();
    // The layout is computed once, outside the builder, so every build of the view uses the same
    // button list and key bindings.
    const MsgBoxLayout layout = msgBoxLayout(type, title, link, hasCancel, static_cast<bool>(reconnect));
    // The button callbacks capture the manager by pointer, so they depend on it still existing
    // when a button is pressed.
    OverlayDialogManager* dm = &dialogManager;

    auto submit = [dm, type, peerId] {
        dm->dismissAll();
        DialogPort& port = dialogPort();
        if (!type.contains(QLatin1String("custom")) && !port.isPortForwardInstance())
            port.closeConnection(peerId);
    };
    auto cancel = [dm] { dm->dismissAll(); };

    OverlayDialogManager::ShowOptions options;
    options.tag = msgBoxTag(sessionId, type, title, text, link);
    // The builder ignores its rebuild, close and context arguments; the buttons close the box
    // through the manager instead.
    return dialogManager.open(
        [=](std::function<void()>, OverlayDialogManager::Close, QWidget*) -> QWidget* {
            QList<QWidget*> actions;
            for (MsgBoxButton b : layout.buttons) {
                QPushButton* button = nullptr;
                switch (b) {
                case MsgBoxButton::OK:
                    button = dialogButton(QStringLiteral("OK"), submit);
                    break;
                case MsgBoxButton::Cancel:
                    button = dialogButton(QStringLiteral("Cancel"), cancel, {}, {}, true);
                    break;
                case MsgBoxButton::Close:
                    button = dialogButton(QStringLiteral("Close"), cancel);
                    break;
                case MsgBoxButton::Reconnect:
                    // This button reconnects without forcing a relay.
                    button = dialogButton(
                        QStringLiteral("Reconnect"),
                        [dm, sessionId, reconnect] { reconnect(*dm, sessionId, false); }, {}, {},
                        true);
                    break;
                case MsgBoxButton::JumpLink:
                    button = dialogButton(QStringLiteral("JumpLink"), [link] {
                        // Only web pages are opened; other schemes could
                        // start programs.
                        if (isOpenableJumpLink(link))
                            dialogPort().openUrl(QUrl(link));
                    });
                    break;
                }
                // The object name and the property both carry the button's enum value, so the
                // button can be found by its kind.
                button->setObjectName(QStringLiteral("msgbox_") + QString::number(static_cast<int>(b)));
                button->setProperty("msgBoxButton", static_cast<int>(b));
                actions << button;
            }
            CustomAlertDialog::Config c;
            c.content = msgboxContent(type, title, text);
            c.actions = actions;
            // Enter and Escape are bound only when the layout allows it; otherwise the dialog gets
            // no submit or cancel handler.
            if (layout.submitOnEnter)
                c.onSubmit = submit;
            if (layout.cancelOnEscape)
                c.onCancel = cancel;
            return new CustomAlertDialog(c);
        },
        options);
}
