#pragma once

#include <QMap>
#include <QString>

// The instance's small reads and writes of the core's options and facts,
// over the bridge; the root and the tests over the stand-in core call them.

// The recent peers as the core lists them (JSON text).
QString mainLoadRecentPeersSync();

// Whether new connections open as tabs of one window.
bool mainGetLocalBoolOptionSync();

// The build number read during start-up (0 off Windows).
int osBuildNumber();
// Keep the system's own title bar and frame: on Windows 7 builds only.
bool kUseCompatibleUiMode();

// Negative when version is older than 1.2.0 (compared by the core).
qint64 version_cmp(const QString& version);

// Lets the core run its incoming-connection service.
void start_service();

// The header of the API-server requests; the token is never printed.
QMap<QString, QString> getHttpHeaders();

class BriskoImpl;
// The bridge every port of this folder calls the core through.
BriskoImpl& coreBind();
