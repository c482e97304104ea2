#pragma once

#include "entry.h"
#include "job_progress.h"
#include "observable.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class FileCorePort;

// The transfer jobs of one session: the list the transfer list shows, and
// the handlers of the core's job events. Records change in place; the list
// is then published again.
class JobController {
public:
    JobController(std::function<QUuid()> sessionId, std::shared_ptr<FileCorePort> core, std::shared_ptr<JobID> jobID);

    rx::Observable<std::vector<JobProgress>> jobTable;
    JobID& jobID() { return *jobID_; }
    QUuid sessionId() const { return sessionId_(); }

    // Appends an inProgress job for entry; sourceIsWindows is the style of
    // the side the entry lives on, for its base name.
    int add(const Entry& entry, bool isRemote, bool sourceIsWindows);
    int getJob(qint64 id) const;
    QCoro::Task<> cancelJob(qint64 id);
    void resumeJob(qint64 id);
    // Removes the record at index (the transfer list's cancel button).
    void removeAt(int index);
    void setState(int index, JobState state);

    // Each handler stops at the first key that is missing or malformed and
    // returns false then; a job that is not listed is left alone.
    bool tryUpdateJobProgress(const QVariantMap& evt);
    bool jobDone(const QVariantMap& evt);
    bool jobError(const QVariantMap& evt);
    bool loadLastJob(const QVariantMap& evt);
    bool updateFolderFiles(const QVariantMap& evt);
    // A remote listing read for job id: its entries' sizes are the total.
    void setTotalSizeFromListing(qint64 id, qint64 totalSize);

    void refresh() { jobTable.notify(); }

private:
    std::function<QUuid()> sessionId_;
    std::shared_ptr<FileCorePort> core_;
    std::shared_ptr<JobID> jobID_;
};
