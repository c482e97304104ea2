/*
 * Decides whether a start ends by handing its link, or a bring-forward request, to a main instance
 * already running. handOverBeforeStart filters out other roles and one-dash arguments, then
 * endAsSecondStart tries the channel and turns its answer into an exit code, or into nothing so
 * the start goes on.
 */
#include "second_start.h"

#include "url_link_args.h"

#include <QDebug>

#include <cstdio>

bool startsMainRole(const QStringList& args)
{
    const QString first = args.value(0);
    return first != QLatin1String("multi_window") && first != QLatin1String("--cm")
        && !args.contains(QStringLiteral("--install"));
}

std::optional<int> endAsSecondStart(const QStringList& handOver, const QString& serverName)
{
    const auto handed = LinkInstanceChannel::handOver(handOver, serverName);
    if (handed) {
        qDebug().noquote() << (handOver.isEmpty() ? "The running main instance brings its window forward; this one ends"
                                                  : "The link went to the running main instance; this one ends");
        return 0;
    }
    // A failed hand-over ends this start unless nobody was listening.
    if (handed.outcome == LinkInstanceChannel::Outcome::NoInstance)
        return std::nullopt;
    std::fprintf(stderr, "%s\n", handed.message.toLocal8Bit().constData());
    return 1;
}

std::optional<int> handOverBeforeStart(const QStringList& processArgs, const QString& serverName)
{
    if (!startsMainRole(processArgs))
        return std::nullopt;
    // A one-dash argument may be a Qt option that the application object strips later, so the
    // decision is left until after that object exists.
    for (const QString& a : processArgs) {
        if (a.size() > 1 && a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--")))
            return std::nullopt;
    }
    return endAsSecondStart(handOverArgs(processArgs), serverName);
}
