#pragma once

#include "job_id.h"

#include <QString>
#include <QtGlobal>

// The life of one transfer job. The file-transfer window moves its jobs
// through these states as the core reports them, and so does the
// connection manager's transfer log for the jobs of incoming clients.
enum class JobState { none,
                      inProgress,
                      done,
                      error,
                      paused };

// One transfer job as the UI keeps it. Sizes are 64-bit: single files of
// several GiB are common.
struct JobProgress {
    JobState state = JobState::none;
    // The job's actId. Ids from the core's events are 64-bit decimal texts;
    // kept whole, an id beyond 32 bits matches no job instead of another.
    qint64 id = 0;
    double speed = 0; // bytes per second
    qint64 finishedSize = 0;
    qint64 totalSize = 0;
    bool isRemote = false; // the source lies on the remote side (a download)
    QString path;
    QString fileName;
    QString err;
    // Entries of a finished folder job that the core left out because they
    // are neither regular files nor folders (links, pipes, devices).
    qint64 notCopied = 0;
    // Bytes transferred at the last speed computation of the transfer log;
    // the jobs of the file-transfer window leave it 0.
    qint64 lastTransferred = 0;
};
