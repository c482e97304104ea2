#pragma once

#include "observable.h"
#include "port_forward.h"

#include <QAbstractTableModel>
#include <QBrush>

#include <functional>
#include <vector>

class PortForwardPageModel;

// The forwards of a port-forward tab as an item model over its
// PortForwardPageModel: local port, the arrow's gap, remote host, remote
// port and the action column. A reload after an add or a remove becomes
// rowsInserted/rowsRemoved for the forwards that came or went (and
// dataChanged for those that changed), so 3,000 forwards lose one row,
// not every widget.
class PortForwardTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LocalPortColumn,
                  ArrowColumn,
                  RemoteHostColumn,
                  RemotePortColumn,
                  ActionColumn,
                  ColumnCount };
    enum Role {
        // The forward's own value: ports as integers, the host as text.
        UnderlyingDataRole = Qt::UserRole + 1,
    };

    // shade: the background of the first, third, ... rows.
    PortForwardTableModel(PortForwardPageModel& page, QBrush shade, QObject* parent = nullptr);
    ~PortForwardTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const PortForward& forwardAt(int row) const { return rows_[size_t(row)]; }
    void setShade(QBrush shade);

private:
    void sync(const std::vector<PortForward>& forwards);

    std::vector<PortForward> rows_;
    QBrush shade_;
    rx::Subscription<std::vector<PortForward>> sub_;
};
