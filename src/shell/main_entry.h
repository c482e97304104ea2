#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

#include "window_type.h"

// The title for this instance's own type; "Vantiro" where it has none.
QString instanceWindowTitle();

// The role of an instance.
enum class DesktopType { main, cm, remote, fileTransfer, portForward };
QString desktopTypeText(DesktopType type); // "DesktopType.cm"

// Per-instance values, written only while the instance starts.
inline QStringList kBootArgs;
inline std::optional<int> instanceWindowId;
inline std::optional<WindowType> instanceWindowType;
inline std::optional<DesktopType> instanceDesktopType;

// What the launch arguments ask this instance to be.
struct LaunchPlan {
    enum class Role { SessionWindow, ConnectionManager, Install, Main, NoView };
    Role role = Role::Main;
    std::optional<DesktopType> desktopType;
    QString appType;          // the role name the core starts under
    QString title;            // the view title
    int windowId = -1;        // session windows
    WindowType windowType = WindowType::Unknown;
    QVariantMap sessionArguments; // with "windowId" added
    bool hide = false;        // "--cm" with "--hide"
    QString whyNoView;        // for the debug line of a NoView plan
};
LaunchPlan planLaunch(const QStringList& args);

// The launch arguments as they may be printed: the value after
// "--password" and a link's "password" query value are left out.
QString printableLaunchArgs(const QStringList& args);

// The entry point of the UI module, run once per instance with its launch
// arguments. Completes when the instance's view runs (or none will);
// exitCode tells the host runner to end at once with that code.
struct EntryResult {
    bool runLoop = true;
    int exitCode = 0;
};
QCoro::Task<EntryResult> appMain(QStringList args);

// The environment every role sets up first: the core under the role name,
// the global FFI, the global event handlers, the system window theme.
QCoro::Task<> initEnv(QString appType);
QCoro::Task<> initGlobalFFI();

// Show and hide the connection-manager window (300 x 490, top-right). Its
// opacity records whether it counts as shown (1) or hidden (0).
QCoro::Task<> showCmWindow(bool isStartup = false);
QCoro::Task<> hideCmWindow(bool isStartup = false);
