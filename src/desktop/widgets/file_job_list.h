#pragma once

#include <QWidget>

class JobController;
class JobListModel;
class JobRowDelegate;
class QListView;
class QStackedWidget;

// The transfer list of a file-manager page: a list view over the
// session's jobs (JobListModel) with one drawn row per job, or the note
// that there are none. Rows change in place as the jobs do.
class FileJobList : public QWidget {
    Q_OBJECT
public:
    explicit FileJobList(JobController& jobs, QWidget* parent = nullptr);
    ~FileJobList() override;

    QListView* view() const { return view_; }
    JobListModel* model() const { return model_; }
    JobRowDelegate* delegate() const { return delegate_; }
    bool showsEmptyNote() const;

private:
    void showEmptyNote();

    JobListModel* model_ = nullptr;
    JobRowDelegate* delegate_ = nullptr;
    QListView* view_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* empty_ = nullptr;
};
