#include "connection_card.h"

#include "client.h"
#include "cm_icons.h"
#include "plain_text.h"
#include "translation_and_options.h"
#include "connection_manager_state.h"
#include "detached_task.h"
#include "server_model.h"
#include "state_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct ButtonLook {
    QString text;
    std::optional<CmIcon> icon;
    QString tooltip;
    QString background;
};

ButtonLook lookOf(const QString& button)
{
    const QString blue = QStringLiteral("#0071FF");
    const QString red = QStringLiteral("#E53935");
    if (button == QLatin1String("Accept and Elevate"))
        return {button, CmIcon::shield, QStringLiteral("accept_and_elevate_btn_tooltip"), blue};
    if (button == QLatin1String("Accept"))
        return {button, std::nullopt, {}, blue};
    if (button == QLatin1String("Cancel"))
        return {button, std::nullopt, {}, QStringLiteral("transparent")};
    if (button == QLatin1String("Stop voice call"))
        return {button, CmIcon::hangUp, {}, red};
    if (button == QLatin1String("Accept call"))
        return {QStringLiteral("Accept"), CmIcon::phone, {}, blue};
    if (button == QLatin1String("Dismiss"))
        return {button, CmIcon::phoneCrossed, {}, red};
    if (button == QLatin1String("Switch Sides"))
        return {button, CmIcon::reply, {}, blue};
    if (button == QLatin1String("Elevate"))
        return {button, CmIcon::shield, {}, blue};
    if (button == QLatin1String("Disconnect"))
        return {button, CmIcon::brokenLink, {}, red};
    return {button, std::nullopt, {}, blue};
}

QWidget* buttonFace(const ButtonLook& look, bool hover)
{
    auto* face = new QWidget;
    face->setAttribute(Qt::WA_StyledBackground);
    const bool outline = look.background == QLatin1String("transparent");
    face->setStyleSheet(outline ? QStringLiteral("background: %1; border: 1px solid #C0C0C0; border-radius: 5px;").arg(hover ? QStringLiteral("#F0F0F0") : QStringLiteral("transparent"))
                                : QStringLiteral("background: %1; border-radius: 5px;").arg(look.background));
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(5);
    row->addStretch(1);
    if (look.icon) {
        auto* icon = new QLabel;
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        icon->setPixmap(cmIcon(*look.icon, Qt::white, 14));
        row->addWidget(icon);
    }
    auto* text = new QLabel(translate(look.text));
    text->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(outline ? QStringLiteral("palette(text)") : QStringLiteral("white")));
    row->addWidget(text);
    row->addStretch(1);
    if (hover && !outline)
        face->setStyleSheet(face->styleSheet() + QStringLiteral(" opacity: 0.9;"));
    return face;
}

} // namespace

ConnectionCard::ConnectionCard(std::shared_ptr<Client> client, ServerModel* server, ConnectionManagerState* cm, QWidget* parent) :
    QWidget(parent),
    client_(std::move(client)),
    server_(server),
    cm_(cm)
{
    setObjectName(QStringLiteral("ConnectionCard"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 4, 8, 8);
    layout_->setSpacing(6);
    if (server_)
        connect(server_, &ServerModel::changed, this, &ConnectionCard::rebuild);
    if (cm_)
        connect(cm_, &ConnectionManagerState::boardChanged, this, &ConnectionCard::rebuild);
    rebuild();
}

void ConnectionCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The client of a newly shown card becomes the current chat, title and
    // transfer-log client.
    if (!headerStarted_ && cm_) {
        headerStarted_ = true;
        cm_->onTabSelected(QString::number(client_->id));
    }
}

void ConnectionCard::rebuild()
{
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout_->addWidget(header());
    if (cm_ && cm_->showsPrivilegeBoard(*client_))
        layout_->addWidget(board());
    layout_->addStretch(1);
    layout_->addWidget(panel());
}

QWidget* ConnectionCard::header()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("cmHeader"));
    w->setFixedHeight(30);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(cmIcon(CmIcon::person, QColor::fromRgba(0xFF606060), 18));
    row->addWidget(icon);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setText(QFontMetrics(bold).elidedText(client_->name, Qt::ElideRight, 150));
    name->setToolTip(PlainText::toolTip(client_->name));
    row->addWidget(name);
    auto* peer = new QLabel;
    peer->setTextFormat(Qt::PlainText);
    peer->setText(QStringLiteral("(") + client_->peerId + QStringLiteral(")"));
    peer->setStyleSheet(QStringLiteral("color: grey;"));
    row->addWidget(peer);
    row->addStretch(1);
    return w;
}

QWidget* ConnectionCard::board()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("privilegeBoard"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#privilegeBoard { background: rgba(0,0,0,0.04); border-radius: 6px; }"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    const QColor normal = QColor::fromRgba(0xFF606060);
    const QColor hover = QColor::fromRgba(0xFF0071FF);
    auto add = [&](const QString& tooltip, CmIcon icon, bool shown) {
        if (!shown)
            return;
        auto* face = new QLabel;
        face->setAlignment(Qt::AlignCenter);
        face->setPixmap(cmIcon(icon, normal, 28));
        auto* hoverFace = new QLabel;
        hoverFace->setAlignment(Qt::AlignCenter);
        hoverFace->setPixmap(cmIcon(icon, hover, 28));
        auto client = client_;
        QPointer<ConnectionManagerState> cm = cm_;
        auto* b = new StateButton(
            48, 48, [cm, client, tooltip] {
                if (cm && tooltip != QStringLiteral("复制/粘贴"))
                    runDetached(cm->press(client, tooltip), tooltip);
            },
            tooltip, face, hoverFace);
        b->setObjectName(tooltip);
        row->addWidget(b);
    };
    add(QStringLiteral("聊天"), CmIcon::chat, client_->authorized);
    add(QStringLiteral("键盘鼠标权限"), client_->keyboard ? CmIcon::keyboard : CmIcon::crossed, true);
    add(QStringLiteral("复制/粘贴"), client_->clipboard ? CmIcon::copy : CmIcon::crossed, true);
    add(QStringLiteral("关闭远程"), CmIcon::crossedCircle, true);
    row->addStretch(1);
    return w;
}

QWidget* ConnectionCard::actionButton(const QString& button)
{
    const ButtonLook look = lookOf(button);
    auto client = client_;
    QPointer<ConnectionManagerState> cm = cm_;
    auto* b = new StateButton(
        0, 34, [cm, client, button] {
            if (cm)
                runDetached(cm->press(client, button), button);
        },
        look.tooltip.isEmpty() ? QString() : translate(look.tooltip), buttonFace(look, false), buttonFace(look, true));
    b->setObjectName(button);
    b->setMinimumWidth(60);
    b->setMaximumWidth(QWIDGETSIZE_MAX);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

QWidget* ConnectionCard::panel()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("cmControlPanel"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!cm_)
        return w;
    const QStringList buttons = cm_->panelButtons(*client_);
    QHBoxLayout* pair = nullptr;
    for (const QString& button : buttons) {
        // "Accept"/"Cancel" and the two voice-call answers share a row.
        const bool paired = button == QLatin1String("Accept") || button == QLatin1String("Cancel") || button == QLatin1String("Accept call") || button == QLatin1String("Dismiss");
        if (!paired) {
            pair = nullptr;
            col->addWidget(actionButton(button));
            continue;
        }
        if (!pair) {
            pair = new QHBoxLayout;
            pair->setSpacing(6);
            col->addLayout(pair);
        }
        pair->addWidget(actionButton(button));
    }
    return w;
}
