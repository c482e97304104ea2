#pragma once

#include "job_progress.h"
#include "observable.h"

#include <QWidget>

#include <vector>

class JobController;
class QVBoxLayout;

// The transfer list of a file-manager page: one row per job, rebuilt on
// every change of the job list.
class FileJobList : public QWidget {
    Q_OBJECT
public:
    explicit FileJobList(JobController& jobs, QWidget* parent = nullptr);

private:
    void rebuild(const std::vector<JobProgress>& jobs);
    QWidget* row(const JobProgress& job, int index);

    JobController& jobs_;
    QVBoxLayout* rows_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* list_ = nullptr;
    rx::Subscription<std::vector<JobProgress>> sub_;
};
