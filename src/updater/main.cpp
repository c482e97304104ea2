#include "http_manager.h"
#include "process_waiter.h"
#include "update_log.h"
#include "update_utils.h"
#include "update_widget.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdint>

Q_DECLARE_METATYPE(uint64_t)

namespace {

// Tests shorten the pause between process checks; the count stays.
int checkIntervalMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VANTIRO_UPDATE_CHECK_INTERVAL_MS", &ok);
    return ok && value > 0 ? value : ProcessWaiter::kIntervalMs;
}

} // namespace

int main(int argc, char *argv[])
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
    const QString programPath = QFileInfo(QString::fromLocal8Bit(pathArgument)).absoluteFilePath();
    qDebug() << "main program:" << quoted(programPath);
    qDebug() << "url:" << url;

    ProcessWaiter waiter([&] { return ProcessWaiter::isProcessRunning(programPath); },
                         [](int ms) { QThread::msleep(ulong(ms)); }, ProcessWaiter::kMaxChecks, checkIntervalMs());
    if (!waiter.waitForEnd()) {
        stopHttpWorkers();
        return -1;
    }

    int result = 0;
    {
        UpdateWidget widget(url);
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
