#pragma once

#include "job_progress.h"
#include "observable.h"
#include "shown_texts.h"
#include "translate.h"

#include <QAbstractListModel>

#include <functional>
#include <vector>

class JobController;

// The transfer list of a file-transfer page as an item model over the
// session's JobController: one row per job in the controller's order. A
// change of the job table becomes rowsInserted/rowsRemoved for the rows
// that came or went and dataChanged for the rows whose record changed, so
// a view keeps its scroll position and draws only what is in view.
class JobListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The record's own value for tests and sorting: the job id.
        UnderlyingDataRole = Qt::UserRole + 1,
        StateRole, // int(JobState)
        IsRemoteRole,
        TotalTextRole,
        SpeedTextRole, // empty unless the job runs
        StateTextRole, // an error, "Cancelled" or "Paused"; else empty
        StateIsErrorRole,
        ShowComputerRole,
        ShowResumeRole,
    };

    struct Texts {
        Translate translate;
        std::function<QString(double)> size;
    };

    JobListModel(JobController& jobs, Texts texts, QObject* parent = nullptr);
    ~JobListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's buttons. Cancel removes that job's row at once and asks the
    // core to stop it, whatever its state; resume asks the core to go on.
    void cancelRow(int row);
    void resumeRow(int row);

private:
    void sync(const std::vector<JobProgress>& table);

    JobController& jobs_;
    Texts texts_;
    std::vector<JobProgress> rows_;
    // The rows' names and paths, decided once rather than at every paint;
    // each change of the jobs is an event.
    mutable ShownTexts shown_;
    rx::Subscription<std::vector<JobProgress>> sub_;
};
