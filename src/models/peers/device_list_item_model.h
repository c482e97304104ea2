#pragma once

#include "peer.h"

#include <QAbstractListModel>
#include <QMetaType>

#include <vector>

class DeviceListModel;

Q_DECLARE_METATYPE(Peer)

// The rows of the device list for a view: the filtered recent devices of a
// DeviceListModel, one row each. Every change of the list, the search or
// the selection reaches the view as what it changed: rows removed or
// inserted where the search or a reload took or brought them, dataChanged
// for rows whose record changed (an online update, a new note name) and
// for the two rows the selection moved between. Nothing is reset, so a
// view keeps its scroll position and its hovered row.
class DeviceListItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        AliasRole,
        PlatformRole,
        OnlineRole,
        // The row's status image, "assets/..." (DeviceListModel::imgName).
        IconRole,
        // The row is at the selected position of the filtered list.
        SelectedRole,
        // The row's whole record as a Peer, for sorting and tests.
        RawValueRole,
    };

    explicit DeviceListItemModel(DeviceListModel& list, QObject* parent = nullptr);
    ~DeviceListItemModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The record shown in the row; rows are those of rowCount().
    const Peer& peerAt(int row) const;

private:
    // Brings the rows in line with the list, telling only what changed.
    void sync();
    void followSearch(const std::vector<int>& next);
    void followReload(const std::vector<int>& next);
    void updateRecords();
    void followSelection();

    DeviceListModel& list_;
    // The shown records and, for each, its place in the full recent list.
    std::vector<Peer> rows_;
    std::vector<int> source_;
    // While a search is followed: the rows not reached yet, from oldFrom_.
    std::vector<Peer> oldRows_;
    std::vector<int> oldSource_;
    size_t oldFrom_ = 0;
    int seenPeerChanges_ = -1;
    qint64 selected_ = -1;
    int sub_ = 0;
};
