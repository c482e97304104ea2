// vantiro-servers: the stand-in for the maker's servers on 127.0.0.1.
#include "client_settings.h"
#include "standin_servers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// Posts the scan command to the servers running for this state folder.
int scan(const QString& addressFile, QTextStream& err)
{
    QFile f(addressFile);
    const QUrl base = f.open(QIODevice::ReadOnly) ? QUrl(QString::fromUtf8(f.read(1024)).trimmed()) : QUrl();
    if (!base.isValid() || base.host() != QLatin1String("127.0.0.1")) {
        err << "no stand-in servers run for this state folder (" << addressFile << ")" << Qt::endl;
        return 1;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base.toString() + QStringLiteral("/standin/scan")));
    request.setTransferTimeout(5000);
    QNetworkReply* reply = network.post(request, QByteArray());
    QObject::connect(reply, &QNetworkReply::finished, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    if (reply->error() != QNetworkReply::NoError) {
        err << "the stand-in servers did not answer: " << reply->errorString() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << reply->read(1024) << Qt::endl;
    return 0;
}

// Whether one listing of /proc finds a process of ours that runs a program
// of the folder.
bool listedFrom(const QString& folder)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // Processes of other users cannot be read; the client is ours.
        const QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (exe.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Whether a process of ours runs a program of the folder. A listing of
// /proc is no snapshot: the updater, which starts the client again and ends
// at once, can be gone by the time the listing comes to it, while the
// client came too late to be listed. A second listing, begun once the first
// has ended, has the client.
bool runsFrom(const QString& folder) { return listedFrom(folder) || listedFrom(folder); }

// Ends this program when the process that started it ends (the demo's
// start, which ends them itself once its client has ended), should that
// process go first. Given the client's program folder, they live on after
// it while a program of that folder runs: an accepted update ends the
// client, and the updater, started from there, downloads from these
// servers and starts the client again.
void stopWithParent(const QString& programFolder)
{
    const pid_t parent = ::getppid();
    const QString folder = programFolder.isEmpty() ? QString() : QDir(programFolder).canonicalPath();
#ifdef __linux__
    if (folder.isEmpty())
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    const auto check = [parent, folder] {
        if (::getppid() != parent && (folder.isEmpty() || !runsFrom(folder)))
            QCoreApplication::quit();
    };
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, qApp, check);
    watch->start(500);
    QTimer::singleShot(0, qApp, check);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantiro-servers"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the maker's servers, on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption stateOption(QStringLiteral("state"), QStringLiteral("State folder (default: servers/ in the core's state folder)."), QStringLiteral("dir"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to take when it is free (default: any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption addressOption(QStringLiteral("address-file"), QStringLiteral("Where the address is written once the servers listen (default: <state>/address)."), QStringLiteral("file"));
    const QCommandLineOption pointOption(QStringLiteral("point-client"), QStringLiteral("Point the client's server settings at these servers."));
    const QCommandLineOption forgetOption(QStringLiteral("forget-client"), QStringLiteral("Take back the client's settings that point at a loopback server, then end."));
    const QCommandLineOption scanOption(QStringLiteral("scan"), QStringLiteral("Confirm the scan of the QR codes the running servers handed out, then end."));
    const QCommandLineOption qrOption(QStringLiteral("qr-confirm-ms"), QStringLiteral("Confirm a QR code's scan this long after it was handed out; -1: only with --scan (default 3000)."), QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption updateOption(QStringLiteral("offer-update"), QStringLiteral("Offer this package as an update (default: no update)."), QStringLiteral("zip"));
    const QCommandLineOption versionOption(QStringLiteral("update-version"), QStringLiteral("Version of the offered update."), QStringLiteral("version"), QStringLiteral("9.9.9"));
    const QCommandLineOption parentOption(QStringLiteral("stop-with-parent"), QStringLiteral("End when the process that started this one ends."));
    const QCommandLineOption programOption(QStringLiteral("program-folder"),
                                           QStringLiteral("With --stop-with-parent: live on while a program of this folder runs (the updater, the client it starts again)."),
                                           QStringLiteral("dir"));
    parser.addOptions({stateOption, portOption, addressOption, pointOption, forgetOption, scanOption, qrOption,
                       updateOption, versionOption, parentOption, programOption});
    parser.process(app);

    const QString stateDir = parser.isSet(stateOption) ? parser.value(stateOption)
                                                       : ClientSettings::defaultCoreStateDir() + QStringLiteral("/servers");
    const QString addressFile = parser.isSet(addressOption) ? parser.value(addressOption) : stateDir + QStringLiteral("/address");
    if (parser.isSet(scanOption))
        return scan(addressFile, err);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool qrOk = false;
    const int qrMs = parser.value(qrOption).toInt(&qrOk);
    if (!portOk || port > 65535 || !qrOk) {
        err << "vantiro-servers: --port takes 0 to 65535, --qr-confirm-ms a number of milliseconds" << Qt::endl;
        return 2;
    }

    StandinServers::Options options;
    options.stateDir = stateDir;
    options.qrConfirmMs = qrMs;
    options.updatePackage = parser.value(updateOption);
    options.updateVersion = parser.value(versionOption);
    StandinServers servers(options, out);
    const ClientSettings client(ClientSettings::defaultPreferencesPath(), ClientSettings::defaultCoreStateDir());
    QString error;
    if (parser.isSet(forgetOption)) {
        if (!client.forget(servers.apiToken(), &error)) {
            err << "vantiro-servers: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (parser.isSet(parentOption))
        stopWithParent(parser.value(programOption));
    if (!servers.listen(quint16(port), &error)) {
        err << "vantiro-servers: cannot listen on 127.0.0.1: " << error << Qt::endl;
        return 1;
    }
    if (parser.isSet(pointOption)) {
        if (!client.point(servers.base(), servers.apiToken(), &error)) {
            err << "vantiro-servers: " << error << Qt::endl;
            return 1;
        }
        out << "[servers] the client's server settings point here" << Qt::endl;
    }
    // Written last: whoever waits for it may start the client at once.
    QSaveFile address(addressFile);
    if (!address.open(QIODevice::WriteOnly) || address.write(servers.base().toString().toUtf8() + '\n') < 0 || !address.commit()) {
        err << "vantiro-servers: cannot write " << addressFile << Qt::endl;
        return 1;
    }
    return QCoreApplication::exec();
}
