#include "device_list_view.h"

#include "device_row_delegate.h"

#include <QMouseEvent>
#include <QScrollBar>

DeviceListView::DeviceListView(QWidget* parent) :
    QListView(parent)
{
    setObjectName(QStringLiteral("deviceRows"));
    setItemDelegate(new DeviceRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(DeviceRowDelegate::rowHeight / 2);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::ArrowCursor);
}

void DeviceListView::mousePressEvent(QMouseEvent* e)
{
    // Only the secondary button alone opens the menu: with the primary one
    // held as well the press is neither a click nor a right click. The
    // view's own selection is not used: the list's model keeps it.
    secondaryButtonDown_ = e->source() == Qt::MouseEventNotSynthesized && e->buttons() == Qt::RightButton;
    pressedRow_ = indexAt(e->pos()).row();
    e->accept();
}

void DeviceListView::mouseReleaseEvent(QMouseEvent* e)
{
    // A click is a press and a release on the same row.
    const QModelIndex at = indexAt(e->pos());
    e->accept();
    if (!at.isValid() || at.row() != pressedRow_)
        return;
    if (e->button() == Qt::LeftButton && e->buttons() == Qt::NoButton) {
        emit rowClicked(at.row());
        return;
    }
    if (e->button() == Qt::RightButton && secondaryButtonDown_)
        emit menuRequested(at.row(), viewport()->mapTo(window(), e->pos()));
}

void DeviceListView::mouseMoveEvent(QMouseEvent* e)
{
    // No drag selection; the hovered row follows from the hover events.
    e->accept();
}

void DeviceListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click; its release clicks as usual.
    pressedRow_ = indexAt(e->pos()).row();
    e->accept();
}
