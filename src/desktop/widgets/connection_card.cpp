/*
 * Builds one client's card on demand: a header with name and peer ID, a "Disconnected" note, the
 * privilege board and a panel of action buttons in fixed rows. build() runs on the first show or
 * the first button() call. apply() then copies the client's state into the widgets. While the card
 * is hidden and apply is not forced, it only marks the card stale, and showEvent catches up. A
 * panel button is made the first time the connection manager state offers it, and is only shown or
 * hidden after that. Clicks hand the client and the action name to ConnectionManagerState::press
 * as a detached task.
 */
#include "connection_card.h"

#include "client.h"
#include "cm_icons.h"
#include "connection_manager_state.h"
#include "detached_task.h"
#include "eliding_label.h"
#include "server_model.h"
#include "state_button.h"
#include "translation_and_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// How one panel button looks; a background of "transparent" marks an outline button.
struct ButtonLook {
    QString text;
    std::optional<CmIcon> icon;
    QString tooltip;
    QString background;
};

// Names not listed, such as "Close", get blue with no icon. "Accept call" shows the text "Accept"
// while its action name stays "Accept call".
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

// Called twice per button, once for the normal face and once for the hover face. Outline faces get
// a grey border and a light fill on hover; filled faces keep their colour.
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
    // The label is translated here, so the action name itself stays untranslated for press and for
    // lookups.
    auto* text = new QLabel(translate(look.text));
    text->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(outline ? QStringLiteral("palette(text)") : QStringLiteral("white")));
    row->addWidget(text);
    row->addStretch(1);
    if (hover && !outline)
        face->setStyleSheet(face->styleSheet() + QStringLiteral(" opacity: 0.9;"));
    return face;
}

// Every action a card can offer, in the order the panel shows them; the
// client's state picks which are shown (ConnectionManagerState::panelButtons).
// The pairs share a row.
const QList<QStringList>& panelRows()
{
    // Built once, with eight rows; panelRows_ holds one layout for each row at the same index.
    static const QList<QStringList> rows {
        {QStringLiteral("Accept and Elevate")},
        {QStringLiteral("Accept"), QStringLiteral("Cancel")},
        {QStringLiteral("Stop voice call")},
        {QStringLiteral("Accept call"), QStringLiteral("Dismiss")},
        {QStringLiteral("Switch Sides")},
        {QStringLiteral("Elevate")},
        {QStringLiteral("Disconnect")},
        {QStringLiteral("Close")},
    };
    return rows;
}

const QColor kBoardNormal = QColor::fromRgba(0xFF606060);
const QColor kBoardHover = QColor::fromRgba(0xFF0071FF);

} // namespace

ConnectionCard::ConnectionCard(std::shared_ptr<Client> client, ServerModel* server, ConnectionManagerState* cm, QWidget* parent) :
    QWidget(parent),
    client_(std::move(client)),
    server_(server),
    cm_(cm)
{
    setObjectName(QStringLiteral("ConnectionCard"));
    // Either pointer may be null, and then that source of refreshes is absent.
    if (server_)
        connect(server_, &ServerModel::changed, this, &ConnectionCard::refresh);
    if (cm_)
        connect(cm_, &ConnectionManagerState::boardChanged, this, &ConnectionCard::refresh);
}

void ConnectionCard::build()
{
    // Made when the card is first shown or asked for a button: of many
    // clients arriving at once, only the one in front needs its card.
    if (layout())
        return;
    // The layout made here is what later calls of build() find, so everything below is made once.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(header());
    left_ = new QLabel(translate(QStringLiteral("Disconnected")));
    left_->setObjectName(QStringLiteral("cmClientLeft"));
    left_->setStyleSheet(QStringLiteral("color: #E53935;"));
    left_->setVisible(false);
    layout->addWidget(left_);
    layout->addWidget(board());
    layout->addStretch(1);
    layout->addWidget(panel());
    stale_ = false;
    // Forced so that button() on a hidden card still finds the offered buttons made.
    apply(true);
}

QWidget* ConnectionCard::button(const QString& action)
{
    build();
    return buttons_.value(action);
}

void ConnectionCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    build();
    // stale_ is left set by an apply that ran while the card was hidden.
    if (stale_)
        apply(true);
    // The client of a newly shown card becomes the current chat, title and
    // transfer-log client.
    if (!headerStarted_ && cm_) {
        headerStarted_ = true;
        cm_->onTabSelected(QString::number(client_->id));
    }
}

void ConnectionCard::refresh()
{
    apply(false);
}

void ConnectionCard::apply(bool force)
{
    // The cards in the back catch up when they are shown: with many
    // clients, every change would otherwise touch every card.
    if (!layout() || (!force && !isVisible())) {
        stale_ = true;
        return;
    }
    stale_ = false;
    name_->setFullText(client_->name);
    peer_->setFullText(QStringLiteral("(") + client_->peerId + QStringLiteral(")"));
    // A client that left before it was let in says so; its card only closes.
    left_->setVisible(client_->disconnected && !client_->authorized);

    // Without a connection manager state the board stays hidden.
    board_->setVisible(cm_ && cm_->showsPrivilegeBoard(*client_));
    // The chat button is shown only to an authorised client.
    if (QWidget* chat = buttons_.value(QStringLiteral("聊天")))
        chat->setVisible(client_->authorized);
    // shown remembers the last state as -1, 0 or 1; the start value of -1 forces the first
    // drawing. Keyboard on gives 1 and the keyboard picture; off gives 0 and the crossed one. The
    // same value again redraws nothing.
    const auto setFace = [](int* shown, bool on, CmIcon onIcon, QLabel* face, QLabel* hover) {
        if (*shown == int(on))
            return;
        *shown = int(on);
        face->setPixmap(cmIcon(on ? onIcon : CmIcon::crossed, kBoardNormal, 28));
        hover->setPixmap(cmIcon(on ? onIcon : CmIcon::crossed, kBoardHover, 28));
    };
    setFace(&keyboardShown_, client_->keyboard, CmIcon::keyboard, keyboardFace_, keyboardHover_);
    setFace(&clipboardShown_, client_->clipboard, CmIcon::copy, clipboardFace_, clipboardHover_);

    // A button is made the first time it is offered and kept from then on.
    const QStringList shown = cm_ ? cm_->panelButtons(*client_) : QStringList();
    const QList<QStringList>& rows = panelRows();
    for (int r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < rows[r].size(); ++i) {
            const QString& action = rows[r][i];
            QWidget* button = buttons_.value(action);
            const bool wanted = shown.contains(action);
            if (!button && wanted) {
                button = actionButton(action);
                // In the row's order, before the ones that follow it.
                int at = 0;
                // The new button goes after those of its row that already exist. If "Cancel"
                // exists and "Accept" is new, at is 0 and Accept goes first; if "Accept" exists
                // and "Cancel" is new, at is 1.
                for (int j = 0; j < i; ++j)
                    at += buttons_.contains(rows[r][j]) ? 1 : 0;
                panelRows_[r]->insertWidget(at, button);
            }
            if (button)
                button->setVisible(wanted);
        }
    }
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
    // Both are cut to the card's width: a long name or device ID from the
    // other side must not widen the window's pages.
    name_ = new ElidingLabel;
    name_->setObjectName(QStringLiteral("cmClientName"));
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    row->addWidget(name_);
    peer_ = new ElidingLabel;
    peer_->setObjectName(QStringLiteral("cmClientPeerId"));
    peer_->setStyleSheet(QStringLiteral("color: grey;"));
    row->addWidget(peer_);
    row->addStretch(1);
    return w;
}

QWidget* ConnectionCard::boardButton(const QString& tooltip, QLabel** face, QLabel** hoverFace)
{
    *face = new QLabel;
    (*face)->setAlignment(Qt::AlignCenter);
    *hoverFace = new QLabel;
    (*hoverFace)->setAlignment(Qt::AlignCenter);
    // The click closure holds its own copy of the client and a guarded state pointer, and does
    // nothing once the state is gone.
    auto client = client_;
    QPointer<ConnectionManagerState> cm = cm_;
    auto* b = new StateButton(
        48, 48, [cm, client, tooltip] {
            // The name doubles as the action passed to press, the object name and the buttons_
            // key. The "复制/粘贴" button never calls press.
            if (cm && tooltip != QStringLiteral("复制/粘贴"))
                runDetached(cm->press(client, tooltip), tooltip);
        },
        tooltip, *face, *hoverFace);
    b->setObjectName(tooltip);
    buttons_.insert(tooltip, b);
    return b;
}

QWidget* ConnectionCard::board()
{
    board_ = new QWidget;
    board_->setObjectName(QStringLiteral("privilegeBoard"));
    board_->setAttribute(Qt::WA_StyledBackground);
    board_->setStyleSheet(QStringLiteral("#privilegeBoard { background: rgba(0,0,0,0.04); border-radius: 6px; }"));
    auto* row = new QHBoxLayout(board_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // The face labels come back through the out parameters. Chat and "关闭远程" get their pictures
    // here; the keyboard and clipboard faces stay empty until apply's setFace.
    QLabel* face = nullptr;
    QLabel* hover = nullptr;
    row->addWidget(boardButton(QStringLiteral("聊天"), &face, &hover));
    face->setPixmap(cmIcon(CmIcon::chat, kBoardNormal, 28));
    hover->setPixmap(cmIcon(CmIcon::chat, kBoardHover, 28));
    row->addWidget(boardButton(QStringLiteral("键盘鼠标权限"), &keyboardFace_, &keyboardHover_));
    row->addWidget(boardButton(QStringLiteral("复制/粘贴"), &clipboardFace_, &clipboardHover_));
    row->addWidget(boardButton(QStringLiteral("关闭远程"), &face, &hover));
    face->setPixmap(cmIcon(CmIcon::crossedCircle, kBoardNormal, 28));
    hover->setPixmap(cmIcon(CmIcon::crossedCircle, kBoardHover, 28));
    row->addStretch(1);
    return board_;
}

QWidget* ConnectionCard::actionButton(const QString& button)
{
    const ButtonLook look = lookOf(button);
    auto client = client_;
    QPointer<ConnectionManagerState> cm = cm_;
    // A width of 0 with a 60 px minimum and an expanding policy lets the two buttons of a row
    // share its width.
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
    buttons_.insert(button, b);
    return b;
}

QWidget* ConnectionCard::panel()
{
    // Only empty row layouts, one per entry of panelRows(), which apply fills as buttons are
    // offered.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("cmControlPanel"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    for (int r = 0; r < panelRows().size(); ++r) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        col->addLayout(row);
        panelRows_ << row;
    }
    return w;
}
