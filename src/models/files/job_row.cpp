/*
 * Builds what one transfer row shows from a JobProgress in a single pass: the direction image, the
 * total and speed texts, the resume button, and a state line that is set only for errors, pauses,
 * and finished jobs that left entries out.
 */
#include "job_row.h"

JobRow JobRow::of(const JobProgress& job, const Translate& translate,
                  const std::function<QString(double)>& sizeText)
{
    JobRow row;
    row.directionAsset = job.isRemote ? QStringLiteral("assets/file_trans_left.png") : QStringLiteral("assets/file_trans_right.png");
    const bool running = job.state == JobState::inProgress;
    // The computer image and the speed text exclude each other: exactly one of them shows, decided
    // by whether the job is running.
    row.showComputer = !running;
    row.totalText = translate(QStringLiteral("Total")) + QLatin1Char(' ') + sizeText(double(job.totalSize));
    if (running)
        row.speedText = translate(QStringLiteral("Speed")) + QLatin1Char(' ') + sizeText(job.speed) + QStringLiteral("/s");
    row.showResume = job.state == JobState::paused;
    if (job.state == JobState::error) {
        row.stateIsError = true;
        // An error text of exactly "cancelled" reads as a cancellation rather than as an error
        // with that reason; both cases still set stateIsError.
        row.stateText = job.err == QLatin1String("cancelled") ? translate(QStringLiteral("Cancelled"))
                                                              : translate(QStringLiteral("Error")) + QStringLiteral(": ") + job.err;
    } else if (job.state == JobState::paused) {
        row.stateText = translate(QStringLiteral("Paused"));
    } else if (job.state == JobState::done && job.notCopied > 0) {
        // Done, but not whole: the user must not take the copy for one.
        row.stateIsError = true;
        row.stateText = job.notCopied == 1 ? translate(QStringLiteral("Not copied: 1 link or special file"))
                                           : translate(QStringLiteral("Not copied: %1 links or special files")).arg(job.notCopied);
    }
    return row;
}
