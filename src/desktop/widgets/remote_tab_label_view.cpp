/*
 * Builds a tab label row from an optional icon widget and name widget, plus shared state found by
 * the tab's key: connection type, fingerprint and unread chat count, each looked up once in the
 * constructor. A change to the secure value, the direct value or the fingerprint reruns rebuild.
 * rebuild empties the row and lays out the icon, the connection icon, the name and the unread
 * badge again. A press is reported to the menu callback and then passed on to the widget
 * underneath.
 */
#include "remote_tab_label_view.h"

#include "asset_picture.h"
#include "connection_type_state.h"
#include "peer_state.h"
#include "platform_images.h"
#include "remote_tab_label.h"
#include "small_views.h"
#include "translation_and_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

RemoteTabLabelView::RemoteTabLabelView(QString key, QWidget* icon, QWidget* label, MenuRequest onPress, QWidget* parent) :
    QWidget(parent), key_(std::move(key)), onPress_(std::move(onPress)), icon_(icon), label_(label)
{
    ensureShellAssets();
    setObjectName(QStringLiteral("remoteTabLabel"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->setAlignment(Qt::AlignCenter);
    // Each find can return null when the key has no such state, and every later use checks for
    // that.
    type_ = ConnectionTypeState::find(key_);
    fingerprint_ = FingerprintState::find(key_);
    unread_ = UnreadChatCountState::find(key_);
    if (type_) {
        secureSub_ = rx::Subscription<QString>(type_->secure, [this](const QString&) { rebuild(); });
        directSub_ = rx::Subscription<QString>(type_->direct, [this](const QString&) { rebuild(); });
    }
    if (fingerprint_)
        fingerprintSub_ = rx::Subscription<QString>(*fingerprint_, [this](const QString&) { rebuild(); });
    rebuild();
}

void RemoteTabLabelView::drawIconsAhead(qreal ratio)
{
    ensureShellAssets();
    // Four combinations: secure or insecure, each either plain or with the _relay suffix, for
    // example secure with _relay.
    for (const QString& secure : {QStringLiteral("secure"), QStringLiteral("insecure")})
        for (const QString& direct : {QString(), QStringLiteral("_relay")})
            (void)assetPicture(QStringLiteral(":/") + RemoteTabLabel::iconAsset(secure, direct), QSize(18, 18), ratio);
}

void RemoteTabLabelView::rebuild()
{
    // takeAt removes only layout items, and the icon and name widgets survive to be added back
    // below. The old connection icon and badge are removed with deleteLater, so their deletion
    // waits for the event loop.
    while (QLayoutItem* item = row_->takeAt(0))
        delete item;
    if (connection_)
        connection_->deleteLater();
    if (badge_)
        badge_->deleteLater();
    if (icon_)
        row_->addWidget(icon_);
    // The connection icon and the badge appear only while the type state is valid; before that the
    // row holds just the icon and the name.
    if (type_ && type_->isValid()) {
        auto* c = new QLabel;
        c->setObjectName(QStringLiteral("connectionIcon"));
        // An 18 px icon plus a 5 px right margin gives a fixed width of 23.
        c->setFixedSize(18 + 5, 18);
        c->setContentsMargins(0, 0, 5, 0);
        c->setPixmap(assetPicture(QStringLiteral(":/") + RemoteTabLabel::iconAsset(type_->secure(), type_->direct()), QSize(18, 18), c));
        // Plain as it is: a tooltip is read as rich text only when its first
        // line looks like markup, and that line is ours, not the peer's.
        c->setToolTip(RemoteTabLabel::tooltip(type_->secure(), type_->direct(), fingerprint_ ? fingerprint_->value() : QString(),
                                              [](const QString& k) { return translate(k); }));
        connection_ = c;
        row_->addWidget(c);
    }
    if (label_)
        row_->addWidget(label_);
    if (type_ && type_->isValid() && unread_) {
        auto* holder = new QWidget;
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(4, 0, 0, 0);
        hl->addWidget(unreadMessageCountBuilder(unread_.get()));
        badge_ = holder;
        row_->addWidget(holder);
    }
}

void RemoteTabLabelView::mousePressEvent(QMouseEvent* event)
{
    // isMouse is false for presses that Qt synthesized from touch, so the callback can tell a real
    // mouse click apart.
    const bool isMouse = event->source() == Qt::MouseEventNotSynthesized;
    if (onPress_)
        onPress_(key_, event->globalPos(), isMouse, int(event->buttons()));
    // A left press still selects the tab underneath.
    event->ignore();
}
