#pragma once

#include <QString>

// Starting the program with the operating system: an XDG autostart entry
// on Linux, the user's Run key on Windows.
class LaunchAtStartup {
public:
    // Registers appPath under appName; throws std::runtime_error on failure.
    static void enable(const QString& appName, const QString& appPath);
    static void disable(const QString& appName);
    static bool isEnabled(const QString& appName);

    // Where the Linux entry goes ($XDG_CONFIG_HOME/autostart/<name>.desktop).
    static QString autostartEntryPath(const QString& appName);
    // The Exec value for a program path, quoted as desktop entries need.
    static QString desktopExecValue(const QString& appPath);
};
