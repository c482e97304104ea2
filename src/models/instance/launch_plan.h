#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "instance_context.h"
#include "window_type.h"

// What the launch arguments ask this instance to be.
struct LaunchPlan {
    enum class Role { SessionWindow,
                      ConnectionManager,
                      Install,
                      Main,
                      NoView };
    Role role = Role::Main;
    std::optional<DesktopType> desktopType;
    QString appType; // the role name the core starts under
    QString title; // the view title
    int windowId = -1; // session windows
    WindowType windowType = WindowType::Unknown;
    QVariantMap sessionArguments; // with "windowId" added
    bool hide = false; // "--cm" with "--hide"
    QString whyNoView; // for the debug line of a NoView plan
    // Main: what this start hands to a main instance that already runs
    // (its link or session arguments; empty brings the main window forward).
    QStringList handOver;
};
LaunchPlan planLaunch(const QStringList& args);

// The instance context a plan gives, with the launch arguments it came from.
InstanceContext instanceContextFor(const LaunchPlan& plan, const QStringList& args);

// The launch arguments as they may be printed: the value after
// "--password" and a link's "password" query value are left out.
QString printableLaunchArgs(const QStringList& args);
