/*
 * Mirrors the controller's job table as a list model for the transfer list, keeping its own copy
 * of the records in rows_. Each time the table is published, sync diffs the copy against it by job
 * id. Views therefore get row inserts, removals and dataChanged signals instead of a reset. Texts
 * beyond the plain fields are built per request through JobRow from the record and the given
 * texts. Cancel and resume act on a row's job id through the controller.
 */
#include "job_list_model.h"

#include "detached_task.h"

#include "job_controller.h"
#include "job_row.h"

namespace {

bool sameRecord(const JobProgress& a, const JobProgress& b)
{
    // Compares every field, so a change in any of them, even the speed alone, makes the row a
    // dataChanged.
    return a.state == b.state && a.id == b.id && a.speed == b.speed && a.finishedSize == b.finishedSize && a.totalSize == b.totalSize
        && a.isRemote == b.isRemote && a.path == b.path && a.fileName == b.fileName && a.err == b.err
        && a.notCopied == b.notCopied;
}

} // namespace

JobListModel::JobListModel(JobController& jobs, Texts texts, QObject* parent) :
    QAbstractListModel(parent),
    jobs_(jobs),
    texts_(std::move(texts)),
    rows_(jobs.jobTable.value())
{
    sub_ = rx::Subscription<std::vector<JobProgress>>(jobs_.jobTable, [this](const std::vector<JobProgress>& table) { sync(table); });
}

JobListModel::~JobListModel() = default;

int JobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> JobListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(UnderlyingDataRole, "jobId");
    names.insert(StateRole, "state");
    names.insert(IsRemoteRole, "isRemote");
    names.insert(TotalTextRole, "totalText");
    names.insert(SpeedTextRole, "speedText");
    names.insert(StateTextRole, "stateText");
    names.insert(StateIsErrorRole, "stateIsError");
    names.insert(ShowComputerRole, "showComputer");
    names.insert(ShowResumeRole, "showResume");
    return names;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const JobProgress& job = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return shown_.name(job.fileName);
    case Qt::ToolTipRole:
        return shown_.name(job.path);
    case UnderlyingDataRole:
        return job.id;
    case StateRole:
        return int(job.state);
    case IsRemoteRole:
        return job.isRemote;
    default:
        break;
    }
    // Roles not answered above build a JobRow from the record on every call.
    const JobRow r = JobRow::of(job, texts_.translate, texts_.size);
    switch (role) {
    case TotalTextRole:
        return r.totalText;
    case SpeedTextRole:
        return r.speedText;
    case StateTextRole:
        return r.stateText;
    case StateIsErrorRole:
        return r.stateIsError;
    case ShowComputerRole:
        return r.showComputer;
    case ShowResumeRole:
        return r.showResume;
    default:
        return {};
    }
}

void JobListModel::sync(const std::vector<JobProgress>& table)
{
    // The rows before and after the part that changed are matched by job
    // id; what lies between went or came. One job's progress is one
    // dataChanged, an added job one inserted row, a cancelled one one
    // removed row.
    const size_t oldSize = rows_.size();
    const size_t newSize = table.size();
    size_t head = 0;
    // head counts the leading rows whose ids match.
    while (head < oldSize && head < newSize && rows_[head].id == table[head].id)
        ++head;
    size_t tail = 0;
    // The bounds keep head and tail from overlapping. With old [1,2,3,4] and new [1,2,4], head is
    // 2 and tail is 1, so gone is 1 and came is 0: row 2 (job 3) is removed.
    while (tail < oldSize - head && tail < newSize - head && rows_[oldSize - 1 - tail].id == table[newSize - 1 - tail].id)
        ++tail;

    std::vector<int> changed;
    for (size_t i = 0; i < head; ++i) {
        if (!sameRecord(rows_[i], table[i]))
            changed.push_back(int(i));
    }
    for (size_t k = 0; k < tail; ++k) {
        // Tail rows are recorded by their index in the new table, which is where they sit once the
        // middle is replaced.
        if (!sameRecord(rows_[oldSize - 1 - k], table[newSize - 1 - k]))
            changed.push_back(int(newSize - 1 - k));
    }

    const size_t gone = oldSize - head - tail;
    const size_t came = newSize - head - tail;
    // A reorder in the middle, such as [1,2,3] to [1,3,2], gives head 1 and tail 0, so gone is 2
    // and came is 2: two rows are removed and two inserted.
    if (gone > 0) {
        beginRemoveRows({}, int(head), int(head + gone - 1));
        rows_.erase(rows_.begin() + long(head), rows_.begin() + long(head + gone));
        endRemoveRows();
    }
    if (came > 0) {
        beginInsertRows({}, int(head), int(head + came - 1));
        rows_.insert(rows_.begin() + long(head), table.begin() + long(head), table.begin() + long(head + came));
        endInsertRows();
    }
    // After the removal and insertion, rows_ lines up index for index with table, so each changed
    // row is copied from the same position.
    for (int row : changed) {
        rows_[size_t(row)] = table[size_t(row)];
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }
}

void JobListModel::cancelRow(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    const qint64 id = rows_[size_t(row)].id;
    // The row goes at once; the job table's own position of that job is
    // the one removed, found by id.
    jobs_.removeAt(jobs_.getJob(id));
    runDetached(jobs_.cancelJob(id), QStringLiteral("cancelJob"));
}

void JobListModel::resumeRow(int row)
{
    // Rows outside the list are ignored.
    if (row < 0 || row >= int(rows_.size()))
        return;
    jobs_.resumeJob(rows_[size_t(row)].id);
}
