#include "transfer_log_list_model.h"

#include "cm_file_model.h"

TransferLogListModel::TransferLogListModel(CmFileModel* log, QObject* parent) :
    QAbstractListModel(parent),
    log_(log)
{
    if (log_) {
        connect(log_, &CmFileModel::currentJobTableChanged, this, &TransferLogListModel::sync);
        table_ = log_->currentTable();
        count_ = table_ ? int(table_->size()) : 0;
    }
}

int TransferLogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant TransferLogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !table_ || index.row() >= count_ || size_t(index.row()) >= table_->size())
        return {};
    const JobProgress& job = (*table_)[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return job.fileName;
    case UnderlyingDataRole:
    case TotalSizeRole:
        return job.totalSize;
    case IsRemoteRole:
        return job.isRemote;
    case StateRole:
        return int(job.state);
    case SpeedRole:
        return job.speed;
    case FinishedSizeRole:
        return job.finishedSize;
    default:
        return {};
    }
}

QHash<int, QByteArray> TransferLogListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(UnderlyingDataRole, "underlying");
    names.insert(IsRemoteRole, "isRemote");
    names.insert(StateRole, "state");
    names.insert(TotalSizeRole, "totalSize");
    names.insert(SpeedRole, "speed");
    names.insert(FinishedSizeRole, "finishedSize");
    return names;
}

void TransferLogListModel::sync()
{
    if (!log_)
        return;
    const auto table = log_->currentTable();
    const int count = table ? int(table->size()) : 0;
    // Another client's log: the list starts over. Jobs are never removed,
    // so a shorter table is another table too.
    if (table != table_ || count < count_) {
        beginResetModel();
        table_ = table;
        count_ = count;
        endResetModel();
        return;
    }
    if (count_ > 0)
        emit dataChanged(index(0), index(count_ - 1));
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    }
}
