#pragma once

#include "job_progress.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

#include <memory>
#include <vector>

class CmFileModel;

// The selected client's transfer log as a list, one row per job in the
// order the jobs came. A report updates its rows in place and appends the
// new jobs, so a view keeps its scroll position and selection through a
// transfer; choosing another client resets the list. dataChanged names
// only the rows whose values changed, with the roles that did.
class TransferLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The job's raw total size in bytes, for sorting and tests.
        UnderlyingDataRole = Qt::UserRole,
        IsRemoteRole,
        StateRole, // JobState as int
        TotalSizeRole,
        SpeedRole, // bytes per second
        FinishedSizeRole,
    };

    explicit TransferLogListModel(CmFileModel* log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The values of a row as last announced.
    struct Shown {
        QString fileName;
        qint64 totalSize = 0;
        bool isRemote = false;
        JobState state = JobState::none;
        double speed = 0;
        qint64 finishedSize = 0;
    };
    static Shown shownOf(const JobProgress& job);
    static QVector<int> changedRoles(const Shown& before, const Shown& now);
    void sync();
    void takeSnapshot();

    QPointer<CmFileModel> log_;
    std::shared_ptr<const std::vector<JobProgress>> table_;
    int count_ = 0;
    std::vector<Shown> shown_;
};
