/*
 * Paints each device row from the item model's roles and answers its tooltip requests. Status
 * images load on first use through assetPixmap and stay in icons_, keyed by the full asset string,
 * so later rows reuse them.
 */
#include "device_row_delegate.h"

#include "asset_pixmap.h"
#include "device_list_item_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 10;

} // namespace

const QPixmap& DeviceRowDelegate::icon(const QString& asset) const
{
    // The loaded name drops everything up to the first slash, so "a/b" loads "b"; with no slash,
    // indexOf gives -1 and the whole string is used.
    auto it = icons_.find(asset);
    if (it == icons_.end())
        it = icons_.insert(asset, assetPixmap(asset.mid(asset.indexOf(QLatin1Char('/')) + 1), iconSize));
    return *it;
}

void DeviceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = index.data(DeviceListItemModel::SelectedRole).toBool();
    painter->save();
    // When a row is both hovered and selected, the hover fill wins.
    if (hovered || selected)
        painter->fillRect(r, QColor(hovered ? 0xDCE9FF : 0xEEF4FF));
    const QPixmap& pm = icon(index.data(DeviceListItemModel::IconRole).toString());
    // The icon is centred vertically, so in a 50-high row its top is 11 below the row's. The name
    // then starts 16 + 28 + 10 = 54 from the row's left.
    const QRect iconRect(r.left() + kMargin, r.top() + (r.height() - iconSize) / 2, iconSize, iconSize);
    painter->drawPixmap(iconRect, pm);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect textRect(iconRect.right() + 1 + kGap, r.top(), nameWidth, r.height());
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, option.fontMetrics.elidedText(name, Qt::ElideRight, nameWidth));
    painter->restore();
}

QSize DeviceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

bool DeviceRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    if (option.fontMetrics.horizontalAdvance(name) > nameWidth)
        QToolTip::showText(event->globalPos(), name.toHtmlEscaped(), view);
    else
        QToolTip::hideText();
    return true;
}
