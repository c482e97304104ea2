#pragma once

#include "link_instance_channel.h"

#include <QStringList>

#include <optional>

// Whether launch arguments start the main role: every start that is not a
// session window ("multi_window" first), the connection manager ("--cm"
// first) or the installer ("--install" anywhere).
bool startsMainRole(const QStringList& args);

// A start of the main role while a main instance runs only hands over to it
// (its link, or an empty list, which brings the main window forward) and
// ends. The exit code when it ends here: 0 once the running instance took
// it, 1 when it was refused or not answered (the reason on stderr: a main
// instance runs, and this start must not become a second one); none when no
// main instance listens and this start goes on to become one.
std::optional<int> endAsSecondStart(const QStringList& handOver,
                                    const QString& serverName = LinkInstanceChannel::defaultServerName());

// The same from the process's own arguments, before the application object
// exists, so that a second start ends without a display connection or the
// UI module. Starts of other roles go on, and so do arguments that may be
// Qt's own options (one dash): the application object takes those out
// before the launch arguments are read, so only it can tell the link.
std::optional<int> handOverBeforeStart(const QStringList& processArgs,
                                       const QString& serverName = LinkInstanceChannel::defaultServerName());
