#pragma once

#include "job_progress.h"
#include "shown_texts.h"
#include "transfer_job_serde_data.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChatModel;
class ServerModel;

// The connection manager's log of the file transfers incoming clients run
// on this device: one table of jobs per client, with a derived speed. The
// transfer-log page shows the table of the selected client and rebuilds on
// currentJobTableChanged().
class CmFileModel : public QObject {
    Q_OBJECT
public:
    using JobTable = std::vector<JobProgress>;

    // `clockMs` is a monotonic clock in milliseconds; the model's stopwatch
    // starts at the first report.
    explicit CmFileModel(std::function<qint64()> clockMs = {}, QObject* parent = nullptr);

    void setServerModel(ServerModel* server) { server_ = server; }
    void setChatModel(ChatModel* chat) { chat_ = chat; }

    void onFileTransferLog(const QString& text);
    // The event's "log" value as it comes; anything but a text is dropped.
    void onFileTransferLog(const QVariant& log);
    void updateCurrentClientId(int id);

    // The selected client's table itself; empty before a client is chosen.
    const JobTable& currentJobTable() const;
    // The same table, as shared with the views that list it.
    std::shared_ptr<const JobTable> currentTable() const { return current_; }
    const JobTable* jobTable(int connId) const;
    // The rows of the current table that the last change touched, in the
    // order touched; null when any row may have changed (another table
    // became the current one).
    const std::vector<int>* touchedRows() const { return touchedKnown_ ? &touched_ : nullptr; }

    // The client with this connection id has left: its log goes. When it
    // was the one shown, the page shows an empty log, or a fresh one when
    // a new connection is listed under the id.
    void forgetClient(int connId);
    // No client is listed: no log belongs to anyone (a report that came
    // after its client left made one).
    void forgetAllClients();

signals:
    void currentJobTableChanged();

private:
    void dealOneJob(const TransferJobSerdeData& d, bool refresh, qint64 nowMs);
    bool isInView(int connId) const;

    std::function<qint64()> clockMs_;
    ServerModel* server_ = nullptr;
    ChatModel* chat_ = nullptr;
    // One client's log. A report names its jobs by id, and a client may
    // list hundreds of thousands: each job is found by its id.
    struct Log {
        std::shared_ptr<JobTable> table = std::make_shared<JobTable>();
        QHash<qint64, int> rowOfJob;
        // When each job's speed was last computed, for the interval the
        // bytes moved in; by row.
        std::vector<qint64> lastSpeedAt;
    };
    Log& logOf(int connId);

    QHash<int, Log> logs_;
    std::shared_ptr<JobTable> current_ = std::make_shared<JobTable>();
    std::vector<int> touched_;
    bool touchedKnown_ = false;
    bool stopwatchRunning_ = false;
    qint64 stopwatchStart_ = 0;
    qint64 lastSpeedUpdateMs_ = 0;
    // Every report names its jobs' paths again: each is shown as decided
    // the first time. Made anew once no log is left.
    std::optional<ShownTexts> shown_ {std::in_place};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~CmFileModel() override;
};
