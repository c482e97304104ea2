/*
 * Keeps a list model in step with the file model's current job table. The constructor connects
 * sync to currentJobTableChanged and records the shown values of each row. Each sync either resets
 * the model, when the table is another one or has shrunk, or compares the rows a report touched
 * against that record, emits one dataChanged for each run of adjacent rows with the same changed
 * roles, and then inserts rows for jobs appended past the old count. data reads straight from the
 * shared table, bounded by count_.
 */
#include "transfer_log_list_model.h"

#include "cm_file_model.h"

#include <algorithm>
#include <numeric>

TransferLogListModel::TransferLogListModel(CmFileModel* log, QObject* parent) :
    QAbstractListModel(parent),
    log_(log)
{
    // With a null log the model stays empty and is never synced.
    if (log_) {
        connect(log_, &CmFileModel::currentJobTableChanged, this, &TransferLogListModel::sync);
        table_ = log_->currentTable();
        count_ = table_ ? int(table_->size()) : 0;
        takeSnapshot();
    }
}

TransferLogListModel::Shown TransferLogListModel::shownOf(const JobProgress& job)
{
    return {job.fileName, job.totalSize, job.isRemote, job.state, job.speed, job.finishedSize};
}

QVector<int> TransferLogListModel::changedRoles(const Shown& before, const Shown& now)
{
    // Roles are always appended in this fixed order, so two rows with the same changes give equal
    // vectors, which the run merging in sync relies on.
    QVector<int> roles;
    if (before.fileName != now.fileName)
        roles << Qt::DisplayRole;
    // data answers both roles with totalSize, so a size change must announce both.
    if (before.totalSize != now.totalSize)
        roles << UnderlyingDataRole << TotalSizeRole;
    if (before.isRemote != now.isRemote)
        roles << IsRemoteRole;
    if (before.state != now.state)
        roles << StateRole;
    if (before.speed != now.speed)
        roles << SpeedRole;
    if (before.finishedSize != now.finishedSize)
        roles << FinishedSizeRole;
    return roles;
}

void TransferLogListModel::takeSnapshot()
{
    // Records count_ rows of table_, so callers set both before calling.
    shown_.clear();
    if (!table_)
        return;
    shown_.reserve(size_t(count_));
    for (int i = 0; i < count_; ++i)
        shown_.push_back(shownOf((*table_)[size_t(i)]));
}

int TransferLogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant TransferLogListModel::data(const QModelIndex& index, int role) const
{
    // A row past count_ is not yet announced by the model and reads as empty even if the table
    // already holds it.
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
    // Starts from the base names so the display role keeps its name.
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
        takeSnapshot();
        endResetModel();
        return;
    }
    // A report touches every job it names, but most of what a row shows
    // stays: only a run of rows with the same changes is announced, so a
    // view repaints no row whose values stayed and can tell a change it
    // does not show. Only the rows the report named are looked at: a
    // client may list far more jobs than one report names.
    std::vector<int> rows;
    // A null touchedRows means the report named no subset, and every announced row is compared.
    // Rows at or past count_ are dropped here because they are announced by the insertion below,
    // not by dataChanged; sorting and removing duplicates lets adjacent rows form runs and
    // compares each row once.
    if (const std::vector<int>* touched = log_->touchedRows()) {
        rows.reserve(touched->size());
        for (const int row : *touched) {
            if (row >= 0 && row < count_)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    } else {
        rows.resize(size_t(count_));
        std::iota(rows.begin(), rows.end(), 0);
    }
    int runStart = -1;
    int runEnd = -1;
    QVector<int> runRoles;
    // A run with no roles is never emitted, and clearing runStart makes the next changed row start
    // a fresh run.
    const auto flush = [&] {
        if (runStart >= 0 && !runRoles.isEmpty())
            emit dataChanged(index(runStart), index(runEnd), runRoles);
        runStart = -1;
        runRoles.clear();
    };
    for (const int i : rows) {
        const Shown now = shownOf((*table)[size_t(i)]);
        QVector<int> roles = changedRoles(shown_[size_t(i)], now);
        shown_[size_t(i)] = now;
        // An unchanged row ends the current run even if its neighbours change alike.
        if (roles.isEmpty()) {
            flush();
            continue;
        }
        // Example: rows 3, 4 and 5 each change speed and finishedSize, giving one dataChanged(3,
        // 5, [SpeedRole, FinishedSizeRole]); a row 6 changing only its state starts a new run.
        if (runStart >= 0 && i == runEnd + 1 && roles == runRoles) {
            runEnd = i;
            continue;
        }
        flush();
        runStart = i;
        runEnd = i;
        runRoles = std::move(roles);
    }
    flush();
    // Appended rows are recorded and counted inside begin/endInsertRows, so views see them only
    // once data can serve them.
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        for (int i = count_; i < count; ++i)
            shown_.push_back(shownOf((*table)[size_t(i)]));
        count_ = count;
        endInsertRows();
    }
}
