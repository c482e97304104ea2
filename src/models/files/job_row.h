#pragma once

#include "job_progress.h"
#include "translate.h"

#include <QString>

#include <functional>

// What one row of the transfer list shows for a job.
struct JobRow {
    QString directionAsset;
    // The computer image beside the total; hidden while the job runs.
    bool showComputer = false;
    QString totalText;
    // Empty unless the job runs.
    QString speedText;
    bool showResume = false;
    // The state of a job that did not finish: its error, or that it was
    // cancelled; of a finished one, what it left out; empty otherwise.
    QString stateText;
    bool stateIsError = false;

    // translate gives the text of a key, sizeText a byte count for people.
    static JobRow of(const JobProgress& job, const Translate& translate,
                     const std::function<QString(double)>& sizeText);
};
