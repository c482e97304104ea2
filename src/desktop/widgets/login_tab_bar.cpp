/*
 * Builds two flat 150 x 30 buttons between stretches. Pressing a button writes its index into the
 * shared TabIndexItem. refresh restyles both buttons from that item's current index. The bar does
 * not listen to the item itself, so its owner must call refresh after each change.
 */
#include "login_tab_bar.h"

#include "tab_index_item.h"

#include <QHBoxLayout>
#include <QPushButton>

LoginTabBar::LoginTabBar(TabIndexItem& tabs, QWidget* parent) :
    QWidget(parent), tabs_(tabs)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    const QString labels[2] = {QStringLiteral("扫码登录"), QStringLiteral("手机号登录")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(labels[i], this);
        b->setObjectName(i == 0 ? QStringLiteral("qrTab") : QStringLiteral("phoneTab"));
        b->setFixedSize(150, 30);
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        // Each button's lambda captures its own index i by value.
        QObject::connect(b, &QPushButton::clicked, this, [this, i] {
            // Pressing the selected tab keeps its panel.
            if (tabs_.index() != i)
                tabs_.changeTo(i);
        });
        buttons_[i] = b;
        row->addWidget(b);
    }
    row->addStretch();
    refresh();
}

void LoginTabBar::refresh()
{
    // Rewrites both stylesheets on every call. The selected tab gets #0070FF text and underline.
    // The other gets #B8B8B8 text and a #F5F5F5 underline.
    for (int i = 0; i < 2; ++i) {
        const bool on = tabs_.index() == i;
        buttons_[i]->setStyleSheet(
            QStringLiteral("QPushButton { font-size: 16px; border: none; color: %1; border-bottom: 2px solid %2; background: transparent; }")
                .arg(on ? QStringLiteral("#0070FF") : QStringLiteral("#B8B8B8"),
                     on ? QStringLiteral("#0070FF") : QStringLiteral("#F5F5F5")));
    }
}
