#include "update_run.h"

#include "update_failure.h"

#include <QDebug>

#include <system_error>

namespace {

// A package that a full disk (out of space, of inodes or of the user's
// quota) kept from being written, wherever that happened.
bool diskFull(int fileError)
{
    return fileError != 0
        && failureCauseOf(std::error_code(fileError, std::generic_category())) == UpdateFailureCause::DiskFull;
}

QString diskFullText()
{
    return QStringLiteral("磁盘空间不足，更新包无法保存。请清理磁盘空间后重试");
}

} // namespace

UpdateRun::UpdateRun(QObject* parent) :
    QObject(parent) { }

bool UpdateRun::setState(State next)
{
    bool legal = false;
    switch (state_) {
    case State::Idle:
        legal = next == State::Downloading;
        break;
    case State::Downloading:
        legal = next == State::Extracting || next == State::Failed;
        break;
    case State::Extracting:
        legal = next == State::Succeeded || next == State::Failed;
        break;
    case State::Succeeded:
    case State::Failed:
        legal = false;
        break;
    }
    if (!legal)
        return false;
    state_ = next;
    emit stateChanged(state_);
    return true;
}

bool UpdateRun::setPercent(int value)
{
    if (value == percent_)
        return false;
    percent_ = value;
    return true;
}

void UpdateRun::startDownload()
{
    if (setState(State::Downloading))
        setPercent(0);
}

bool UpdateRun::downloadProgress(qint64 total, qint64 received)
{
    if (state_ != State::Downloading)
        return false;
    int full = 0;
    if (total > 0)
        full = int(double(received) / double(total) * 100.0);
    return setPercent(full / 2);
}

bool UpdateRun::extractProgress(std::uint64_t progress, std::uint64_t totalSize)
{
    if (state_ != State::Extracting)
        return false;
    int value = 50;
    if (totalSize > 0)
        value = 50 + int(double(progress) / double(totalSize) * 50.0);
    if (!setPercent(value))
        return false;
    qDebug() << "real progress:" << value;
    return true;
}

void UpdateRun::downloadFinished(long status, int result, const QString& errorText, int fileError)
{
    if (state_ != State::Downloading)
        return;
    if (status != 200 || result != 0) {
        qDebug() << "net error:" << errorText << "status" << status << "result" << result << "file error" << fileError;
        QString reason = errorText;
        // What the user can do about it, in the window's language; the
        // system's words stay in the log.
        if (diskFull(fileError))
            reason = diskFullText();
        // An error status comes with no text of its own, nor does a package
        // file that could not be opened; the user still learns why.
        if (reason.isEmpty() && result != 0)
            reason = QStringLiteral("传输错误 %1").arg(result);
        else if (reason.isEmpty() && status != 0)
            reason = QStringLiteral("服务器返回 HTTP %1").arg(status);
        else if (reason.isEmpty())
            reason = QStringLiteral("更新包无法写入");
        failureText_ = QStringLiteral("对不起，下载失败：") + reason;
        setState(State::Failed);
        return;
    }
    setState(State::Extracting);
    setPercent(50);
}

void UpdateRun::downloadFailed(const QString& reason, int fileError)
{
    if (state_ != State::Downloading)
        return;
    qDebug() << "download not started:" << reason << "file error" << fileError;
    failureText_ = QStringLiteral("对不起，下载失败：") + (diskFull(fileError) ? diskFullText() : reason);
    setState(State::Failed);
}

void UpdateRun::extractSucceeded()
{
    setState(State::Succeeded);
}

void UpdateRun::extractFailed(const QString& message)
{
    if (state_ != State::Extracting)
        return;
    // A whole sentence already: the cause and what to do.
    qDebug() << "extract error:" << message;
    failureText_ = message;
    setState(State::Failed);
}
