/*
 * The updater's window builds its own frameless form and starts the download from its constructor,
 * leaving every state change to run_, whose stateChanged signal drives onRunStateChanged. The
 * package goes to update/updatePack.zip under the program folder; onDownloadFinished then hands it
 * to a ZipArchiveExtracter running on extractionThread_, whose signals reach this object's slots
 * queued from that thread. A failure removes the package only if no extraction thread was started,
 * shows a plain-text box and exits the event loop with -1; success closes the window. The
 * destructor and waitForExtraction join the thread before this object goes away.
 */
#include "update_widget.h"

#include "http_request.h"
#include "local_file.h"
#include "native_file_system.h"
#include "package_verifier.h"
#include "zip_archive_extracter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

UpdateWidget::UpdateWidget(const QString& url, QWidget* parent, const QString& programFolder) :
    QWidget(parent), url_(url),
    programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    buildForm();
    // Connected before startDownload, so its Downloading state and any queued failure reach
    // onRunStateChanged.
    connect(&run_, &UpdateRun::stateChanged, this, &UpdateWidget::onRunStateChanged);
    // The filter on frameMain_ lets the frameless window be dragged by its body.
    frameMain_->installEventFilter(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("更新"));
    startDownload();
}

UpdateWidget::~UpdateWidget()
{
    // Destroying a std::thread that is still joinable calls std::terminate, so the extraction is
    // joined first.
    waitForExtraction();
    // Closed during the download: its result is dropped, and so is what it
    // wrote, so a full disk does not stay full.
    if (run_.state() == UpdateRun::State::Downloading)
        QFile::remove(packagePath_);
}

void UpdateWidget::closeEvent(QCloseEvent* event)
{
    // Once files are being extracted and moved, the outcome decides the exit
    // code; closing now would report success for an update that may still
    // fail. The window says why it stays.
    if (run_.state() == UpdateRun::State::Extracting) {
        qDebug() << "close refused during the extraction";
        progressBar_->setFormat(busyText());
        progressBar_->setAlignment(Qt::AlignCenter);
        progressBar_->setTextVisible(true);
        // Ignoring the event keeps the window open; the bar's text, hidden during the download,
        // now shows busyText.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void UpdateWidget::buildForm()
{
    setObjectName(QStringLiteral("QCheckUpdateDialog"));
    resize(410, 156);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 8);

    frameMain_ = new QFrame(this);
    frameMain_->setObjectName(QStringLiteral("frameMain"));
    frameMain_->setMaximumHeight(300);
    frameMain_->setStyleSheet(QStringLiteral("#frameMain { background: white; border: 1px solid #404040; }"));
    outer->addWidget(frameMain_);
    auto* inner = new QVBoxLayout(frameMain_);
    inner->setContentsMargins(0, 0, 0, 0);

    frameTitle_ = new QFrame(frameMain_);
    frameTitle_->setObjectName(QStringLiteral("frameTitle"));
    frameTitle_->setFixedHeight(42);
    labelTitle_ = new QLabel(QStringLiteral("更新中"), frameTitle_);
    labelTitle_->setObjectName(QStringLiteral("labelTitle"));
    labelTitle_->setGeometry(10, 10, 221, 20);
    inner->addWidget(frameTitle_);

    frameProgress_ = new QFrame(frameMain_);
    frameProgress_->setObjectName(QStringLiteral("frameProgress"));
    frameProgress_->setMinimumHeight(100);
    auto* progressLayout = new QVBoxLayout(frameProgress_);
    labelProgressValue_ = new QLabel(QStringLiteral("0%"), frameProgress_);
    labelProgressValue_->setObjectName(QStringLiteral("labelProgressValue"));
    labelProgressValue_->setAlignment(Qt::AlignCenter);
    QFont big = labelProgressValue_->font();
    big.setPointSize(big.pointSize() * 2);
    labelProgressValue_->setFont(big);
    progressLayout->addWidget(labelProgressValue_);
    progressBar_ = new QProgressBar(frameProgress_);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setFixedHeight(30);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressLayout->addWidget(progressBar_);
    inner->addWidget(frameProgress_);
}

void UpdateWidget::startDownload()
{
    const QString folder = programFolder_ + QStringLiteral("/update");
    packagePath_ = folder + QStringLiteral("/updatePack.zip");
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    run_.startDownload();

    // A package that cannot be written fails here with the reason (a
    // read-only program folder, a full disk), not later with none.
    QString problem;
    int fileError = 0;
    std::error_code ec;
    // The error_code overload reports instead of throwing; the kind check also rejects a path that
    // exists as something other than a folder.
    std::filesystem::create_directories(NativeFileSystem::path(folder), ec);
    if (ec || NativeFileSystem::kindOf(folder) != NativeFileSystem::Kind::Folder) {
        // Only an error that maps to a generic errno condition gives a number for UpdateRun's
        // disk-full test; any other keeps fileError 0 and is told by its message alone.
        if (ec && ec.default_error_condition().category() == std::generic_category())
            fileError = ec.default_error_condition().value();
        problem = QStringLiteral("无法创建文件夹 %1：%2")
                      .arg(QDir::toNativeSeparators(folder),
                           ec ? QString::fromLocal8Bit(ec.message().c_str()) : QStringLiteral("它不是文件夹"));
    } else {
        QFile::remove(packagePath_); // every run downloads the whole package
        // Creating the file is where a disk out of inodes fails.
        LocalFile probe(packagePath_, "wb");
        // Opening with "wb" creates the empty package file now, so a failure is known before any
        // transfer starts.
        fileError = probe.openError();
        if (!probe)
            problem = QStringLiteral("无法写入 %1：%2")
                          .arg(QDir::toNativeSeparators(packagePath_),
                               QString::fromLocal8Bit(std::generic_category().message(fileError).c_str()));
    }
    // Queued so the failure is handled once the event loop runs: its handler calls
    // QCoreApplication::exit, which does nothing while no event loop is running, as during the
    // constructor.
    if (!problem.isEmpty()) {
        // Reported from the event loop, which is what the failure ends.
        QMetaObject::invokeMethod(
            this, [this, problem, fileError] { run_.downloadFailed(problem, fileError); }, Qt::QueuedConnection);
        return;
    }

    HttpRequest request;
    request.setUrl(url_);
    request.setFilePath(packagePath_);
    const ReplyPtr reply = request.perform(HTTP::Download, true);
    // Delivered on this thread from the next event loop step on, so no
    // signal of the transfer is missed.
    connect(reply.get(), &HttpReply::finished, this, &UpdateWidget::onDownloadFinished);
    connect(reply.get(), &HttpReply::progress, this, &UpdateWidget::onDownloadProgress);
}

void UpdateWidget::onDownloadError(int)
{
    frameProgress_->hide();
}

void UpdateWidget::showPercent(bool changed)
{
    labelProgressValue_->setText(run_.percentText());
    // The label is set on every call, the bar only when run_ reported a change and its value
    // differs.
    if (changed && progressBar_->value() != run_.percent()) {
        progressBar_->repaint();
        progressBar_->setValue(run_.percent());
    }
}

void UpdateWidget::onDownloadProgress(qint64 total, qint64 received)
{
    showPercent(run_.downloadProgress(total, received));
}

void UpdateWidget::onRunStateChanged(UpdateRun::State state)
{
    switch (state) {
    case UpdateRun::State::Extracting:
        // This is emitted from inside setState, before downloadFinished sets the percentage to 50,
        // so it shows the value the download last reached.
        showPercent(true);
        break;
    case UpdateRun::State::Succeeded:
        close(); // the last window: the event loop ends with 0
        break;
    case UpdateRun::State::Failed:
        // A failed download leaves no partial package behind.
        if (!extractionThread_.joinable())
            QFile::remove(packagePath_);
        showFailure();
        // Reached only after the modal box is dismissed, since exec runs its own loop until then.
        QCoreApplication::exit(-1);
        break;
    default:
        break;
    }
}

void UpdateWidget::showFailure()
{
    // The sentence may quote a name of the package: plain text, never markup.
    QMessageBox box(QMessageBox::Warning, run_.failureTitle(), run_.failureText(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void UpdateWidget::onDownloadFinished(ReplyPtr reply)
{
    // run_ decides the outcome; any state but Extracting, a failed download or a report after the
    // download ended, stops here.
    run_.downloadFinished(reply->statusCode(), reply->errorCode(), reply->errorString(), reply->fileError());
    if (run_.state() != UpdateRun::State::Extracting)
        return;
    const QString programFolder = QDir::toNativeSeparators(programFolder_);
    const QString packagePath = QDir::toNativeSeparators(packagePath_);
    auto* extracter = new ZipArchiveExtracter(packagePath, programFolder);
    extracter->setProgramFolder(programFolder_);
    // The signer key is read from the program folder being updated, not from the extracter's
    // default location.
    extracter->setSignerKeyPath(programFolder_ + QLatin1Char('/') + PackageVerifier::signerKeyFileName());
    extracter->setMoveStepHook(moveStepHook_);
    connect(extracter, &ZipArchiveExtracter::signalProgress, this, &UpdateWidget::onExtractProgress);
    connect(extracter, &ZipArchiveExtracter::signalSuccess, this, [this, extracter] {
        extracter->deleteLater();
        onExtractSuccess();
    });
    connect(extracter, &ZipArchiveExtracter::signalFail, this, &UpdateWidget::onExtractFail);
    // extract runs on the new thread while the extracter object stays in this one, so its signals
    // arrive here queued; the thread is joined in waitForExtraction.
    extractionThread_ = std::thread([extracter] { extracter->extract(); });
}

void UpdateWidget::onExtractProgress(uint64_t progress, uint64_t totalSize)
{
    showPercent(run_.extractProgress(progress, totalSize));
}

void UpdateWidget::onExtractSuccess()
{
    run_.extractSucceeded();
}

void UpdateWidget::onExtractFail(QString errMsg)
{
    run_.extractFailed(errMsg);
}

void UpdateWidget::waitForExtraction()
{
    // join on a thread that is not joinable throws, so a second call, or one with no extraction,
    // does nothing.
    if (extractionThread_.joinable())
        extractionThread_.join();
}

bool UpdateWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frameMain_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                dragging_ = true;
                // The press position is remembered in screen coordinates so each move can shift
                // the window by the difference.
                lastMousePosition_ = mouse->globalPos();
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // For example, a press at (100, 100) followed by a move to (110, 95) moves the
                // window 10 right and 5 up.
                move(pos() + (mouse->globalPos() - lastMousePosition_));
                lastMousePosition_ = mouse->globalPos();
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                dragging_ = false;
            break;
        default:
            break;
        }
    }
    // Events are passed on, never swallowed, so the frame and its children still receive them.
    return QWidget::eventFilter(watched, event);
}
