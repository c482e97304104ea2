#pragma once

#include <QString>

// Whether an event that came over the instance bus may be handed to this
// process's streams. A "native_ui" request names a function of the process
// that made it, so one from another process is never passed on.
bool busRelayable(const QString& json);
