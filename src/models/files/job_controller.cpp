/*
 * Keeps the transfer list of one session as an observable table of JobProgress records and turns
 * the core's job events into changes to it. Event values arrive as strings and are parsed
 * strictly. Malformed events are refused with false, while well-formed events about jobs that are
 * not listed return true and change nothing. Ids come from the shared JobID counter, so added and
 * restored jobs never share one. Every change here goes through jobTable.update, which publishes
 * the table again. Cancel, resume and restored jobs are forwarded to the core with the session id
 * read at the time of the call.
 */
#include "job_controller.h"
#include "detached_task.h"

#include "file_core_port.h"
#include "path_util.h"
#include "strict_json.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

QString eventText(const QVariantMap& evt)
{
    // Compact JSON of the event, used only in log lines.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(evt)).toJson(QJsonDocument::Compact));
}

// Event values are texts; ids and counts must be decimal integers.
std::optional<qint64> decimal(const QVariantMap& evt, const char* key)
{
    // Only string-typed values count: "42" gives 42, while "4.2" or a numeric variant holding 42
    // give none.
    auto it = evt.constFind(QLatin1String(key));
    if (it == evt.constEnd() || it->userType() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 v = it->toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Sizes, counts and speeds are never negative; a byte count must also
// fit 64 bits. Anything else from the core is refused, not shown.
bool plausibleSize(double v)
{
    // 9.2e18 stays below 2^63 (about 9.22e18), so any value that passes converts to qint64 without
    // overflow. NaN, infinities and negatives fail.
    return std::isfinite(v) && v >= 0 && v < 9.2e18;
}

std::optional<double> real(const QVariantMap& evt, const char* key)
{
    auto it = evt.constFind(QLatin1String(key));
    if (it == evt.constEnd() || it->userType() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const double v = it->toString().toDouble(&ok);
    // The parsed number must also pass plausibleSize, so "-1" or "inf" is refused just like text
    // that does not parse.
    if (!ok || !plausibleSize(v))
        return std::nullopt;
    return v;
}

} // namespace

JobController::JobController(std::function<QUuid()> sessionId, std::shared_ptr<FileCorePort> core, std::shared_ptr<JobID> jobID) :
    sessionId_(std::move(sessionId)),
    core_(std::move(core)),
    jobID_(std::move(jobID))
{
}

int JobController::add(const Entry& entry, bool isRemote, bool sourceIsWindows)
{
    // The id comes from the same counter that loadLastJob uses.
    const int id = jobID_->next();
    JobProgress job;
    job.state = JobState::inProgress;
    job.id = id;
    job.path = entry.path;
    job.fileName = PathUtil::basename(entry.path, sourceIsWindows);
    // This starts as the entry's own size; updateFolderFiles or setTotalSizeFromListing can
    // replace it later.
    job.totalSize = entry.size;
    job.isRemote = isRemote;
    jobTable.update([&](auto& table) { table.push_back(job); });
    return id;
}

int JobController::getJob(qint64 id) const
{
    const auto& table = jobTable.value();
    // Linear search by id. It returns the table index, not the id, and -1 for an unknown id, which
    // removeAt and setState ignore.
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].id == id)
            return int(i);
    }
    return -1;
}

QCoro::Task<> JobController::cancelJob(qint64 id)
{
    // The core's job ids are 32-bit; ours never grow past them.
    if (id < 0 || id > std::numeric_limits<int>::max())
        throw std::runtime_error("job id out of range: " + std::to_string(id));
    auto cancel = core_->sessionCancelJob(sessionId_(), int(id));
    co_await std::move(cancel);
}

void JobController::resumeJob(qint64 id)
{
    const int index = getJob(id);
    if (index < 0) {
        qDebug().noquote() << QStringLiteral("jobId %1 is not exists").arg(id);
        return;
    }
    // The job's direction is read from its record and passed on to the core.
    const bool isRemote = jobTable.value()[size_t(index)].isRemote;
    // If reading the session id or starting the call throws, the record keeps its state and only
    // the log shows it.
    try {
        runDetached(core_->sessionResumeJob(sessionId_(), int(id), isRemote), "sessionResumeJob");
    } catch (const std::exception& e) {
        qDebug().noquote() << "sessionResumeJob failed: " + QString::fromUtf8(e.what());
        return;
    }
    // The record is marked inProgress only after the resume was handed off.
    jobTable.update([&](auto& table) { table[size_t(index)].state = JobState::inProgress; });
}

void JobController::removeAt(int index)
{
    // The bounds check also absorbs the -1 that getJob gives for a job no longer listed.
    if (index < 0 || index >= int(jobTable.value().size()))
        return;
    jobTable.update([&](auto& table) { table.erase(table.begin() + index); });
}

void JobController::setState(int index, JobState state)
{
    if (index < 0 || index >= int(jobTable.value().size()))
        return;
    jobTable.update([&](auto& table) { table[size_t(index)].state = state; });
}

bool JobController::tryUpdateJobProgress(const QVariantMap& evt)
{
    // Each key is parsed only if the one before it parsed, so finished is set only when all four
    // did. For example, a missing "speed" leaves finished empty and the event is refused. file_num
    // is checked but its value is not used.
    const auto id = decimal(evt, "id");
    const auto fileNum = id ? decimal(evt, "file_num") : std::nullopt;
    const auto speed = fileNum ? real(evt, "speed") : std::nullopt;
    const auto finished = speed ? decimal(evt, "finished_size") : std::nullopt;
    // decimal does not check the sign, so a negative finished size is refused here.
    if (!finished || *finished < 0) {
        qDebug().noquote() << "Failed to tryUpdateJobProgress, evt: " + eventText(evt);
        return false;
    }
    const int index = getJob(*id);
    // A well-formed report of a job that is not listed, such as one already removed, is accepted
    // and ignored.
    if (index < 0)
        return true;
    qDebug().noquote() << QStringLiteral("update job %1 with ").arg(*id) + eventText(evt);
    jobTable.update([&](auto& table) {
        JobProgress& job = table[size_t(index)];
        job.speed = *speed;
        // Only speed and finishedSize change; the job's state is left as it was.
        job.finishedSize = *finished;
    });
    return true;
}

bool JobController::jobDone(const QVariantMap& evt)
{
    const auto id = decimal(evt, "id");
    // Only id and file_num are required for a job's end.
    if (!id || !decimal(evt, "file_num"))
        return false;
    // What the core left out of a folder, when it says: a count that does
    // not parse is no reason to refuse the job's end.
    const qint64 notCopied = evt.contains(QStringLiteral("not_copied")) ? std::max<qint64>(decimal(evt, "not_copied").value_or(0), 0) : 0;
    const int index = getJob(*id);
    if (index < 0)
        return true;
    jobTable.update([&](auto& table) {
        JobProgress& job = table[size_t(index)];
        // finishedSize is set to totalSize so a finished job shows full progress.
        job.finishedSize = job.totalSize;
        job.state = JobState::done;
        job.notCopied = notCopied;
    });
    return true;
}

bool JobController::jobError(const QVariantMap& evt)
{
    // handled stays false when "err" is missing or when id or file_num does not parse. With valid
    // keys the event counts as handled whether or not the job is listed.
    bool handled = false;
    auto errIt = evt.constFind(QStringLiteral("err"));
    if (errIt != evt.constEnd()) {
        // err is read through toString, whatever the value's type.
        const QString err = errIt->toString();
        const auto id = decimal(evt, "id");
        if (id && decimal(evt, "file_num")) {
            handled = true;
            const int index = getJob(*id);
            if (index >= 0) {
                jobTable.update([&](auto& table) {
                    JobProgress& job = table[size_t(index)];
                    job.err = err;
                    // "skipped" ends the job as done at full size. Any other text marks an error
                    // and keeps finishedSize as it was.
                    if (err == QLatin1String("skipped")) {
                        job.state = JobState::done;
                        job.finishedSize = job.totalSize;
                    } else {
                        job.state = JobState::error;
                    }
                });
            }
        }
    }
    // Logged in every case, handled or not.
    qDebug().noquote() << "jobError " + eventText(evt);
    return handled;
}

bool JobController::loadLastJob(const QVariantMap& evt)
{
    qDebug().noquote() << "load last job: " + eventText(evt);
    auto it = evt.constFind(QStringLiteral("value"));
    if (it == evt.constEnd())
        return false;
    QVariantMap rec;
    try {
        // The stored record is itself JSON text inside "value". A parse failure or a value that is
        // not an object refuses the event.
        const QVariant v = StrictJson::parse(it->toString());
        if (!StrictJson::isMap(v))
            return false;
        rec = v.toMap();
    } catch (const std::exception&) {
        return false;
    }
    const QVariant remote = rec.value(QStringLiteral("remote"));
    const QVariant to = rec.value(QStringLiteral("to"));
    const QVariant showHidden = rec.value(QStringLiteral("show_hidden"));
    const QVariant fileNum = rec.value(QStringLiteral("file_num"));
    const QVariant isRemote = rec.value(QStringLiteral("is_remote"));
    // All five fields are type-checked before anything changes, so a bad record adds no job.
    if (!StrictJson::isText(remote) || !StrictJson::isText(to) || !StrictJson::isBool(showHidden)
        || !StrictJson::isInteger(fileNum) || !StrictJson::isBool(isRemote))
        return false;
    // "remote" is the peer's path and "to" ours, whatever the direction.
    const bool download = isRemote.toBool();
    // A download copies from "remote" to "to", and an upload copies from "to" to "remote".
    const QString source = download ? remote.toString() : to.toString();
    const QString dest = download ? to.toString() : remote.toString();
    const int id = jobID_->next();
    JobProgress job;
    // A restored job starts paused; resumeJob is what sets it running again.
    job.state = JobState::paused;
    job.id = id;
    job.path = source;
    // For a download the base name is cut with the Windows style whatever the peer is; an upload
    // uses the local side's style.
    job.fileName = PathUtil::basename(source, download ? true : PathUtil::localIsWindows());
    job.isRemote = download;
    // The record is appended before the core is asked, so a failure to start sessionAddJob leaves
    // the paused record listed and still returns true.
    jobTable.update([&](auto& table) { table.push_back(job); });
    try {
        runDetached(core_->sessionAddJob(sessionId_(), id, source, dest, int(fileNum.toLongLong()), showHidden.toBool(), download),
                    "sessionAddJob");
    } catch (const std::exception& e) {
        qDebug().noquote() << "sessionAddJob failed: " + QString::fromUtf8(e.what());
    }
    return true;
}

bool JobController::updateFolderFiles(const QVariantMap& evt)
{
    auto it = evt.constFind(QStringLiteral("info"));
    if (it == evt.constEnd())
        return false;
    QVariantMap info;
    try {
        // "info" holds JSON text; a parse failure or a value that is not an object refuses the
        // event.
        const QVariant v = StrictJson::parse(it->toString());
        if (!StrictJson::isMap(v))
            return false;
        info = v.toMap();
    } catch (const std::exception&) {
        return false;
    }
    const QVariant id = info.value(QStringLiteral("id"));
    const QVariant numEntries = info.value(QStringLiteral("num_entries"));
    const QVariant total = info.value(QStringLiteral("total_size"));
    // total_size must be a plausible real. num_entries must be a non-negative integer but is not
    // otherwise used here.
    if (!StrictJson::isInteger(id) || !StrictJson::isInteger(numEntries) || !StrictJson::isReal(total)
        || !plausibleSize(total.toDouble()) || numEntries.toLongLong() < 0) {
        qDebug().noquote() << "update folder files refused: "
                + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(info)).toJson(QJsonDocument::Compact));
        return false;
    }
    const int index = getJob(id.toLongLong());
    // The cast truncates toward zero, so 1234.9 becomes 1234. plausibleSize already keeps the
    // value within qint64. An unknown id still returns true after logging.
    if (index >= 0)
        jobTable.update([&](auto& table) { table[size_t(index)].totalSize = qint64(total.toDouble()); });
    qDebug().noquote() << "update folder files: "
            + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(info)).toJson(QJsonDocument::Compact));
    return true;
}

void JobController::setTotalSizeFromListing(qint64 id, qint64 totalSize)
{
    const int index = getJob(id);
    // An id that is not listed is ignored.
    if (index < 0)
        return;
    jobTable.update([&](auto& table) { table[size_t(index)].totalSize = totalSize; });
}
