#include "cm_file_model.h"

#include "chat_model.h"
#include "client.h"
#include "outside_text.h"
#include "server_model.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr qint64 kSpeedIntervalMs = 1000;

qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

CmFileModel::CmFileModel(std::function<qint64()> clockMs, QObject* parent) :
    QObject(parent),
    clockMs_(clockMs ? std::move(clockMs) : monotonicMs)
{
}

CmFileModel::~CmFileModel()
{
    *alive_ = false;
}

const CmFileModel::JobTable& CmFileModel::currentJobTable() const
{
    return *current_;
}

const CmFileModel::JobTable* CmFileModel::jobTable(int connId) const
{
    const auto it = logs_.constFind(connId);
    return it == logs_.constEnd() ? nullptr : it->table.get();
}

CmFileModel::Log& CmFileModel::logOf(int connId)
{
    return logs_[connId];
}

void CmFileModel::forgetClient(int connId)
{
    const auto it = logs_.find(connId);
    if (it == logs_.end())
        return;
    const bool shown = it->table == current_;
    logs_.erase(it);
    if (logs_.isEmpty())
        shown_.emplace();
    if (!shown)
        return;
    // A new connection on the id (a reload, a device that came back) is
    // still the selected tab: its jobs go to the table shown.
    current_ = server_ && server_->clientById(connId) ? logOf(connId).table : std::make_shared<JobTable>();
    touchedKnown_ = false;
    emit currentJobTableChanged();
}

void CmFileModel::forgetAllClients()
{
    if (logs_.isEmpty())
        return;
    bool shown = false;
    for (const Log& log : qAsConst(logs_))
        shown = shown || log.table == current_;
    logs_.clear();
    shown_.emplace();
    if (!shown)
        return;
    current_ = std::make_shared<JobTable>();
    touchedKnown_ = false;
    emit currentJobTableChanged();
}

void CmFileModel::onFileTransferLog(const QVariant& log)
{
    if (log.type() != QVariant::String) {
        qDebug() << "onFileTransferLog: no log text";
        return;
    }
    onFileTransferLog(log.toString());
}

void CmFileModel::onFileTransferLog(const QString& text)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (doc.isNull()) {
        qDebug().noquote() << QStringLiteral("onFileTransferLog:") + parse.errorString();
        return;
    }
    if (!stopwatchRunning_) {
        stopwatchRunning_ = true;
        stopwatchStart_ = clockMs_();
    }
    const qint64 elapsed = clockMs_() - stopwatchStart_;
    const bool refresh = elapsed - lastSpeedUpdateMs_ >= kSpeedIntervalMs;
    if (refresh)
        lastSpeedUpdateMs_ = elapsed;
    const QJsonArray records = doc.isArray() ? doc.array() : QJsonArray {doc.object()};
    touched_.clear();
    touchedKnown_ = true;
    for (const QJsonValue& record : records) {
        QString why;
        const auto d = TransferJobSerdeData::fromJson(record, &why);
        if (!d) {
            qDebug().noquote() << QStringLiteral("onFileTransferLog:") + why;
            break;
        }
        dealOneJob(*d, refresh, elapsed);
    }
    emit currentJobTableChanged();
}

bool CmFileModel::isInView(int connId) const
{
    if (!chat_ || !chat_->isShowCMSidePage() || !server_)
        return false;
    const auto& st = server_->tabController->state.value();
    return st.selected >= 0 && st.selected < int(st.tabs.size()) && st.tabs[size_t(st.selected)].key == QString::number(connId);
}

void CmFileModel::dealOneJob(const TransferJobSerdeData& d, bool refresh, qint64 nowMs)
{
    const auto client = server_ ? server_->clientById(d.connId) : nullptr;
    // A client's table is made at its first report, so the transfers of a
    // client whose tab was never selected are kept.
    Log& log = logOf(d.connId);
    JobTable& table = *log.table;
    int row = log.rowOfJob.value(d.id, -1);
    if (row < 0) {
        row = int(table.size());
        log.rowOfJob.insert(d.id, row);
        table.push_back(JobProgress {});
        // The first speed counts only the bytes moved after this report:
        // what the job moved before it was seen took an unknown time.
        table.back().lastTransferred = d.transferred;
        log.lastSpeedAt.push_back(nowMs);
        if (client && !isInView(d.connId))
            client->unreadChatCount.set(client->unreadChatCount.value() + 1);
    }
    JobProgress* job = &table[size_t(row)];
    if (log.table == current_)
        touched_.push_back(row);
    job->id = d.id;
    // The client names the file: shown bounded, as the file panes show names,
    // and decided once while the job keeps its path.
    const QString path = cappedText(d.path, kMaxOutsideText);
    if (job->fileName.isNull() || path != job->path) {
        job->path = path;
        job->fileName = shown_->name(path);
    }
    job->totalSize = d.totalSize;
    job->finishedSize = std::min(d.finishedSize, d.totalSize);
    job->isRemote = d.isRemote;
    if (job->finishedSize > 0)
        job->state = job->finishedSize < job->totalSize ? JobState::inProgress : JobState::done;
    if (d.done) {
        job->state = JobState::done;
    } else if (d.cancel || d.error == QLatin1String("skipped")) {
        job->state = JobState::done;
        job->err = QStringLiteral("skipped");
    } else if (!d.error.isEmpty()) {
        job->state = JobState::error;
        job->err = d.error;
    }
    if (refresh) {
        // Bytes per second over the time since this job's last computation.
        qint64& since = log.lastSpeedAt[size_t(row)];
        const qint64 intervalMs = nowMs - since;
        const double bytes = double(d.transferred - job->lastTransferred);
        job->speed = intervalMs > 0 ? bytes * 1000.0 / double(intervalMs) : 0.0;
        job->lastTransferred = d.transferred;
        since = nowMs;
    }
}

void CmFileModel::updateCurrentClientId(int id)
{
    const std::weak_ptr<JobTable> chosen = logOf(id).table;
    const auto alive = alive_;
    QTimer::singleShot(0, this, [this, alive, chosen] {
        if (!*alive)
            return;
        // A client that left before this turn took its log along.
        const auto table = chosen.lock();
        current_ = table ? table : std::make_shared<JobTable>();
        touchedKnown_ = false;
        emit currentJobTableChanged();
    });
}
