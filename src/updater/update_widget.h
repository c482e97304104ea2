#pragma once

#include "http_reply.h"
#include "staged_move.h"
#include "update_run.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <thread>

class QFrame;
class QLabel;
class QProgressBar;
class ZipArchiveExtracter;

// The updater's only window: downloads the package (0-50 %), extracts it
// (50-100 %), reports a failure in a warning box and ends the event loop
// with -1, or closes itself after success (event loop ends with 0).
class UpdateWidget : public QWidget {
    Q_OBJECT
public:
    // programFolder: where the package goes ("update/updatePack.zip") and
    // what it updates; the updater's own folder unless a test says otherwise.
    explicit UpdateWidget(const QString& url, QWidget* parent = nullptr, const QString& programFolder = {});
    ~UpdateWidget() override;

    void setUrl(const QString& url) { url_ = url; }
    // Handed to the extraction's final move (tests stop the process there).
    void setMoveStepHook(StagedMove::StepHook hook) { moveStepHook_ = std::move(hook); }
    void startDownload();
    // Blocks until a running extraction has ended (also after the window was
    // closed), so nothing is restarted while files are still being moved.
    void waitForExtraction();

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Text shown when a close is refused while files are being replaced.
    static QString busyText() { return QStringLiteral("正在安装更新，完成前请勿关闭"); }

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void onDownloadError(int code);
    virtual void onDownloadFinished(ReplyPtr reply);
    virtual void onDownloadProgress(qint64 total, qint64 received);
    void onExtractProgress(uint64_t progress, uint64_t totalSize);
    void onExtractSuccess();
    void onExtractFail(QString errMsg);

private:
    void buildForm();
    void showPercent(bool changed);
    void showFailure();
    void onRunStateChanged(UpdateRun::State state);

    QFrame* frameMain_ = nullptr;
    QFrame* frameTitle_ = nullptr;
    QLabel* labelTitle_ = nullptr;
    QFrame* frameProgress_ = nullptr;
    QLabel* labelProgressValue_ = nullptr;
    QProgressBar* progressBar_ = nullptr;

    UpdateRun run_;
    QString url_;
    QString programFolder_;
    QString packagePath_;
    std::thread extractionThread_;
    bool dragging_ = false;
    QPoint lastMousePosition_;
    StagedMove::StepHook moveStepHook_;
};
