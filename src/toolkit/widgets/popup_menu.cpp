/*
 * Builds the popup card: the items go in a column inside a borderless, transparent scroll area,
 * and paintEvent draws the rounded card behind them. sizeHint adds the items' sizes to 16 px of
 * vertical padding so a host can size its window. of() walks up the parents to find the menu
 * around a widget, and dismiss() hands off to whatever onDismiss the host set.
 */
#include "popup_menu.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kVerticalPadding = 8;

} // namespace

PopupMenu::PopupMenu(std::vector<QWidget*> items, double elevation, QWidget* parent) :
    QWidget(parent), items_(std::move(items)), elevation_(elevation)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, kVerticalPadding, 0, kVerticalPadding);
    column->setSpacing(0);
    // Null items are skipped here and in sizeHint; itemSizes gives an empty size for them.
    for (QWidget* item : items_) {
        if (item)
            column->addWidget(item);
    }
    // The column keeps the size its items need, so the scroll area scrolls instead of squeezing
    // them.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(list_);
    // The scroll area fills the widget it takes; the card painted below
    // must show through.
    list_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll_);
}

PopupMenu* PopupMenu::of(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* menu = qobject_cast<PopupMenu*>(w))
            return menu;
    }
    return nullptr;
}

void PopupMenu::dismiss()
{
    if (onDismiss) {
        // The handler may delete the menu.
        const auto handler = onDismiss;
        handler();
    }
}

QSize PopupMenu::sizeHint() const
{
    // No minimum, maximum or width step: the widest item sets the width.
    int width = 0;
    int height = 2 * kVerticalPadding;
    for (QWidget* item : items_) {
        if (!item)
            continue;
        // Each item counts at the largest of its hint, minimum hint and minimum size; two 20-high
        // rows and a 12-high divider give 8+20+20+12+8 = 68.
        const QSize hint = item->sizeHint().expandedTo(item->minimumSizeHint()).expandedTo(item->minimumSize());
        width = std::max(width, hint.width());
        height += std::max(hint.height(), item->minimumHeight());
    }
    return {width, height};
}

std::vector<QSize> PopupMenu::itemSizes() const
{
    std::vector<QSize> out;
    out.reserve(items_.size());
    for (QWidget* item : items_)
        out.push_back(item ? item->size() : QSize());
    return out;
}

void PopupMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card in the theme's popup colour, with an outline standing in for
    // the shadow of its elevation.
    const QColor base = palette().color(QPalette::Base);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(elevation_ > 0 ? 0.18 : 0.0);
    p.setPen(elevation_ > 0 ? QPen(edge, 1) : Qt::NoPen);
    p.setBrush(base);
    // Inset by half a pixel so the 1 px outline lands on whole pixels; the corner radius is 4.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
