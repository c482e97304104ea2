/*
 * Lays out the title as plain text beside a chevron picture in a row, then makes a StateButton of
 * 176 by 25 from onTap, the title and that row; the caller gets the button, not the row.
 */
#include "plugin_entry_view.h"

#include "asset_pixmap.h"
#include "state_button.h"

#include <QHBoxLayout>
#include <QLabel>

QWidget* pluginEntryView(const QString& title, std::function<void()> onTap)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(4, 0, 4, 0);
    auto* name = new QLabel(title);
    name->setTextFormat(Qt::PlainText); // the plugin's own words
    l->addWidget(name, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(assetPixmap(QStringLiteral("home_left.png"), 12));
    l->addWidget(chevron);
    auto* button = new StateButton(176, 25, std::move(onTap), title, row);
    button->setObjectName(QStringLiteral("pluginEntry"));
    return button;
}
