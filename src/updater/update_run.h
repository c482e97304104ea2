#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// The life cycle of one update as the window shows it: the download fills
// the first half of the progress figure, the extraction the second half.
// setState is the one place the state changes, and it allows only
// Idle -> Downloading -> Extracting -> Succeeded, or Failed from either of
// the two working states; late reports of an ended phase change nothing.
class UpdateRun : public QObject {
    Q_OBJECT
public:
    enum class State { Idle,
                       Downloading,
                       Extracting,
                       Succeeded,
                       Failed };
    Q_ENUM(State)

    explicit UpdateRun(QObject* parent = nullptr);

    State state() const { return state_; }
    int percent() const { return percent_; }
    QString percentText() const { return QStringLiteral("%1%").arg(percent_); }
    QString failureTitle() const { return QStringLiteral("更新失败"); }
    QString failureText() const { return failureText_; }

    void startDownload();
    // Each returns whether the shown percentage changed.
    bool downloadProgress(qint64 total, qint64 received);
    bool extractProgress(std::uint64_t progress, std::uint64_t totalSize);
    // Status 200 with result 0 starts the extraction; anything else fails,
    // with the reason shown (the transfer's text, else what the codes say).
    // fileError is the system's error number of a failed write to the
    // package: a full disk is said in a sentence of its own.
    void downloadFinished(long status, int result, const QString& errorText, int fileError = 0);
    // The download could not even start (the package cannot be written):
    // `reason` names the place and the system's words, fileError is the
    // system's error number. A full disk is said in its sentence, the
    // reason then goes to the log only.
    void downloadFailed(const QString& reason, int fileError = 0);
    void extractSucceeded();
    // The sentence the extraction ended with, shown as it stands.
    void extractFailed(const QString& message);

signals:
    void stateChanged(UpdateRun::State state);

private:
    bool setState(State next);
    bool setPercent(int value);

    State state_ = State::Idle;
    int percent_ = 0;
    QString failureText_;
};
