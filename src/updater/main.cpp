#include "http_manager.h"
#include "process_waiter.h"
#include "staged_move.h"
#include "update_log.h"
#include "update_utils.h"
#include "update_widget.h"
#include "zip_archive_extracter.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdint>
#include <cstdlib>

Q_DECLARE_METATYPE(uint64_t)

namespace {

// Tests shorten the pause between process checks; the count stays.
int checkIntervalMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VANTIRO_UPDATE_CHECK_INTERVAL_MS", &ok);
    return ok && value > 0 ? value : ProcessWaiter::kIntervalMs;
}

// Crash-safety tests end the process in the middle of the final move, at
// its "first", "middle" or "last" file; nothing else reads this variable.
StagedMove::StepHook killDuringMoveForTests()
{
    const QByteArray where = qgetenv("VANTIRO_UPDATE_TEST_KILL_DURING_MOVE");
    if (where.isEmpty())
        return {};
    return [where](int index, int count) {
        const int at = where == "first" ? 0 : where == "middle" ? count / 2
                                                                : count - 1;
        if (index != at)
            return;
        qDebug() << "test: killed during the move at file" << index << "of" << count;
#ifdef Q_OS_WIN
        std::_Exit(137);
#else
        std::raise(SIGKILL);
#endif
    };
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return -1;
    // Taken before the application object, which removes arguments it
    // recognises as its own options.
    const QByteArray pathArgument(argv[1]);
    const QByteArray urlArgument(argv[2]);

    QApplication app(argc, argv);
    initLog();
    qInstallMessageHandler(logMessageHandler);
    qRegisterMetaType<uint64_t>("uint64_t");
    startHttpWorkers();

    const QString url = QString::fromUtf8(urlArgument);
#ifdef Q_OS_WIN
    const QString programPath = QFileInfo(QString::fromLocal8Bit(pathArgument)).absoluteFilePath();
#else
    // Arguments carry paths in the file-name encoding.
    const QString programPath = QFileInfo(QFile::decodeName(pathArgument)).absoluteFilePath();
#endif
    qDebug() << "main program:" << quoted(programPath);
    qDebug() << "url:" << url;

    ProcessWaiter waiter([&] { return ProcessWaiter::isProcessRunning(programPath); },
                         [](int ms) { QThread::msleep(ulong(ms)); }, ProcessWaiter::kMaxChecks, checkIntervalMs());
    if (!waiter.waitForEnd()) {
        stopHttpWorkers();
        return -1;
    }

    // A move that an earlier run left unfinished (killed, power cut) is
    // completed or undone before anything else touches the program folder,
    // so it is never left mixed; only once the program has ended, since a
    // running program holds its files.
    QString recoveryError;
    QString recoverySentence;
    const QString ownFolder = QCoreApplication::applicationDirPath();
    if (!ZipArchiveExtracter::recoverEarlierRun(ownFolder + QStringLiteral("/update"), ownFolder, &recoveryError,
                                                &recoverySentence)) {
        // Nothing was downloaded or extracted yet: the box says what is
        // wrong and what to do, the log has the detail.
        qDebug() << "recovery failed:" << recoveryError;
        QMessageBox::warning(nullptr, QStringLiteral("更新失败"), recoverySentence, QMessageBox::Ok);
        stopHttpWorkers();
        return -1;
    }

    int result = 0;
    {
        UpdateWidget widget(url);
        widget.setMoveStepHook(killDuringMoveForTests());
        widget.show();
        result = app.exec();
        stopHttpWorkers(); // a transfer still running ends first; its result is dropped
        widget.waitForExtraction();
    }

    if (result == 0) {
        qDebug() << "main program" << quoted(programPath);
        // Started directly with an empty argument list: no shell, no
        // splitting of a path with blanks.
        QProcess::startDetached(programPath, QStringList());
    }
    return result;
}
