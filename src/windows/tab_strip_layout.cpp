/*
 * Lays out tabs left to right at their size hints. Each slot caches its x and its measured width,
 * so setGeometry repositions only from dirtyFrom_ onward. Insertions, removals and width changes
 * found by measure() lower dirtyFrom_ to the first affected slot. A move or height change of the
 * strip resets it to 0, and placing sets it to the slot count, meaning nothing is dirty. measured_
 * caches the totals until invalidate().
 */
#include "tab_strip_layout.h"

#include <QWidget>

#include <algorithm>

TabStripLayout::TabStripLayout(QWidget* parent) :
    QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TabStripLayout::~TabStripLayout()
{
    // The layout owns its items; takeAt hands one back to the caller and removes it from this
    // list.
    for (Slot& slot : slots_)
        delete slot.item;
}

void TabStripLayout::insertWidget(int index, QWidget* widget)
{
    // Reparents the widget under the layout's widget before wrapping it in an item.
    addChildWidget(widget);
    insertItem(index, new QWidgetItemV2(widget));
}

void TabStripLayout::addItem(QLayoutItem* item)
{
    insertItem(int(slots_.size()), item);
}

void TabStripLayout::insertItem(int index, QLayoutItem* item)
{
    // A negative or too-large index appends: index -1 with 3 slots inserts at 3.
    const size_t at = index < 0 || size_t(index) > slots_.size() ? slots_.size() : size_t(index);
    slots_.insert(slots_.begin() + long(at), Slot {item});
    dirtyFrom_ = std::min(dirtyFrom_, at);
    invalidate();
}

int TabStripLayout::count() const
{
    return int(slots_.size());
}

QLayoutItem* TabStripLayout::itemAt(int index) const
{
    return index >= 0 && size_t(index) < slots_.size() ? slots_[size_t(index)].item : nullptr;
}

QLayoutItem* TabStripLayout::takeAt(int index)
{
    if (index < 0 || size_t(index) >= slots_.size())
        return nullptr;
    QLayoutItem* item = slots_[size_t(index)].item;
    slots_.erase(slots_.begin() + index);
    // The slots after the removed one shift left, so placing must resume from its index.
    dirtyFrom_ = std::min(dirtyFrom_, size_t(index));
    invalidate();
    return item;
}

void TabStripLayout::invalidate()
{
    measured_ = false;
    QLayout::invalidate();
}

void TabStripLayout::measure() const
{
    if (measured_)
        return;
    // The items cache their size hints, so this reads numbers; only a tab
    // whose width changed (its label, hidden or shown) moves the ones after it.
    int width = 0;
    int height = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        // A hidden item counts as width 0, so the tabs after it close the gap.
        const QSize hint = slot.item->isEmpty() ? QSize(0, 0) : slot.item->sizeHint();
        // New slots start with width -1, so their first measure always marks them dirty.
        if (hint.width() != slot.width) {
            slot.width = hint.width();
            dirtyFrom_ = std::min(dirtyFrom_, i);
        }
        width += slot.width;
        height = std::max(height, hint.height());
    }
    width_ = width;
    height_ = height;
    measured_ = true;
}

QSize TabStripLayout::sizeHint() const
{
    measure();
    const QMargins m = contentsMargins();
    return QSize(width_ + m.left() + m.right(), height_ + m.top() + m.bottom());
}

QSize TabStripLayout::minimumSize() const
{
    // The minimum equals the hint, so the strip never squeezes its tabs.
    return sizeHint();
}

Qt::Orientations TabStripLayout::expandingDirections() const
{
    return {};
}

void TabStripLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    measure();
    const QRect r = rect.marginsRemoved(contentsMargins());
    // A strip that only grew or shrank in width keeps its tabs where they
    // are: they start at its left.
    if (r.topLeft() != placedIn_.topLeft() || r.height() != placedIn_.height())
        dirtyFrom_ = 0;
    placedIn_ = r;
    lastPlaced_ = 0;
    int x = r.left();
    // Resumes at the right edge of the last slot that is still valid: with dirtyFrom_ 3 and slot 2
    // at x 120 and width 80, placing starts at 200. When dirtyFrom_ equals the slot count, the
    // loop does not run and lastPlaced_ stays 0.
    if (dirtyFrom_ > 0 && dirtyFrom_ <= slots_.size())
        x = slots_[dirtyFrom_ - 1].x + slots_[dirtyFrom_ - 1].width;
    for (size_t i = dirtyFrom_; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        slot.x = x;
        slot.item->setGeometry(QRect(x, r.top(), slot.width, r.height()));
        x += slot.width;
        ++lastPlaced_;
    }
    // Every slot now matches its place until the next change lowers this again.
    dirtyFrom_ = slots_.size();
}
