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
#include <QCoreApplication>
#include <QLocalSocket>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString serverName = LinkInstanceChannel::defaultServerName();
    if (!startsMainRole(args))
        return mainInstanceListens(serverName) ? kOtherRoleBesideMain : kNoMainInstance;
    const std::optional<int> ended = endAsSecondStart(handOverArgs(args), serverName);
    if (!ended)
        return kNoMainInstance;
    return *ended == 0 ? kHandedOver : kNotTaken;
}
