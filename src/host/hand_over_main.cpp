// Tells a launcher whether the program it is about to start would only be
// a second start: a start of the main role hands its arguments over to the
// running main instance here, as the host runner would, and a start of
// another role only learns whether a main instance runs. A launcher that
// prepares shared state for a first start (the demo's servers and the
// settings that point at them) asks this first and leaves that state alone
// when a main instance already has it.
//
// Exit codes: 0 the running main instance took the arguments; 1 it refused
// them or did not answer (the reason on stderr); 2 no main instance runs;
// 3 a main instance runs and the arguments start another role.
//
// `--wait-for-main PID ARGS...`, for a launcher that has just started the
// program with ARGS as process PID and lets the next start in only once
// that start could hand over: waits until a main instance listens (0), or
// ends at once when ARGS start another role, or when PID ends first (2).
#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include "second_start.h"
#include "url_link_args.h"

namespace {

constexpr int kHandedOver = 0;
constexpr int kNotTaken = 1;
constexpr int kNoMainInstance = 2;
constexpr int kOtherRoleBesideMain = 3;

bool mainInstanceListens(const QString& serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answers = probe.waitForConnected(1000);
    probe.abort();
    return answers;
}

// A process that ended, even one not yet reaped by its parent.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.read(4096);
    const int afterName = line.lastIndexOf(')');
    return afterName < 0 || line.mid(afterName + 2, 1) == "Z";
}

int waitForMainInstance(const QStringList& args, const QString& serverName)
{
    bool numeric = false;
    const qint64 pid = args.value(0).toLongLong(&numeric);
    if (!numeric || pid <= 0) {
        qWarning("vantiro-hand-over: --wait-for-main takes the pid of the program just started");
        return kNotTaken;
    }
    if (!startsMainRole(args.mid(1)))
        return kNoMainInstance;
    for (;;) {
        if (mainInstanceListens(serverName))
            return kHandedOver;
        if (processEnded(pid))
            return kNoMainInstance;
        QThread::msleep(100);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString serverName = LinkInstanceChannel::defaultServerName();
    if (args.value(0) == QLatin1String("--wait-for-main"))
        return waitForMainInstance(args.mid(1), serverName);
    if (!startsMainRole(args))
        return mainInstanceListens(serverName) ? kOtherRoleBesideMain : kNoMainInstance;
    const std::optional<int> ended = endAsSecondStart(handOverArgs(args), serverName);
    if (!ended)
        return kNoMainInstance;
    return *ended == 0 ? kHandedOver : kNotTaken;
}
