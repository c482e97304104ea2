/*
 * Mirrors the page model's pfs into a Qt table. rows_ is a copy taken at construction, and each
 * publish of pfs runs sync, which turns the difference into in-place changes plus one removal or
 * insertion, so views keep their other rows. Shading depends on the row index, so a change in row
 * count also re-sends the background role.
 */
#include "port_forward_table_model.h"

#include "port_forward_page_model.h"

PortForwardTableModel::PortForwardTableModel(PortForwardPageModel& page, QBrush shade, QObject* parent) :
    QAbstractTableModel(parent),
    rows_(page.pfs.value()),
    shade_(std::move(shade))
{
    sub_ = rx::Subscription<std::vector<PortForward>>(page.pfs, [this](const std::vector<PortForward>& f) { sync(f); });
}

PortForwardTableModel::~PortForwardTableModel() = default;

int PortForwardTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int PortForwardTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

void PortForwardTableModel::setShade(QBrush shade)
{
    shade_ = std::move(shade);
    // With no rows, index(0, 0) would be invalid, so nothing is emitted.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

QVariant PortForwardTableModel::data(const QModelIndex& index, int role) const
{
    // Rows outside rows_ give an empty variant instead of indexing past the end.
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const PortForward& f = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case LocalPortColumn:
            return QString::number(f.localPort);
        case RemoteHostColumn:
            return f.remoteHost;
        case RemotePortColumn:
            return QString::number(f.remotePort);
        case ActionColumn:
            return QStringLiteral("×");
        // ArrowColumn falls here and shows no text.
        default:
            return {};
        }
    case UnderlyingDataRole:
        switch (index.column()) {
        case LocalPortColumn:
            return f.localPort;
        case RemoteHostColumn:
            return f.remoteHost;
        case RemotePortColumn:
            return f.remotePort;
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The first, third, ... rows are shaded.
        return index.row() % 2 == 0 ? QVariant(shade_) : QVariant();
    default:
        return {};
    }
}

void PortForwardTableModel::sync(const std::vector<PortForward>& forwards)
{
    // Matched from both ends; what lies between went or came.
    const size_t oldSize = rows_.size();
    const size_t newSize = forwards.size();
    size_t head = 0;
    // Example: old [A,B,C,D], new [A,X,D]. Head is 1 (A) and tail is 1 (D), so gone is 2 (B,C),
    // came is 1 (X) and same is 1. Row 1 becomes X through dataChanged, row 2 (C) is removed, and
    // row 2 onward has its shade refreshed.
    while (head < oldSize && head < newSize && rows_[head] == forwards[head])
        ++head;
    size_t tail = 0;
    // The bounds exclude what head already matched, so no element is counted twice. With identical
    // lists both gone and came are 0, and nothing is emitted.
    while (tail < oldSize - head && tail < newSize - head && rows_[oldSize - 1 - tail] == forwards[newSize - 1 - tail])
        ++tail;
    const size_t gone = oldSize - head - tail;
    const size_t came = newSize - head - tail;
    // One forward replaced in place stays one changed row.
    const size_t same = std::min(gone, came);
    for (size_t i = 0; i < same; ++i)
        rows_[head + i] = forwards[head + i];
    if (same > 0)
        emit dataChanged(index(int(head), 0), index(int(head + same - 1), ColumnCount - 1));
    // At most one branch applies, since same is the smaller of gone and came.
    if (gone > same) {
        beginRemoveRows({}, int(head + same), int(head + gone - 1));
        rows_.erase(rows_.begin() + long(head + same), rows_.begin() + long(head + gone));
        endRemoveRows();
    } else if (came > same) {
        beginInsertRows({}, int(head + same), int(head + came - 1));
        rows_.insert(rows_.begin() + long(head + same), forwards.begin() + long(head + same), forwards.begin() + long(head + came));
        endInsertRows();
    }
    // The shade follows the position: rows after a removal or an insertion
    // moved by one.
    if ((gone != came) && head + same < rows_.size())
        emit dataChanged(index(int(head + same), 0), index(int(rows_.size()) - 1, ColumnCount - 1), {Qt::BackgroundRole});
}
