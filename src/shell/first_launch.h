#pragma once

#include <QString>

#include <functional>

class PreferencesStore;

// Registers the program to start with the operating system, once per
// preferences store. A failure leaves the flag unset, so the next start
// tries again.
struct FirstLaunchSetup {
    PreferencesStore* store = nullptr;
    std::function<QString()> appName;
    std::function<QString()> appPath;
    // Throws on failure.
    std::function<void(const QString& name, const QString& path)> registerAtLogin;
};

inline const char* kAppFirstLaunchKey = "app_first_launch_key";

// True when it registered this time.
bool configFirstLaunch(const FirstLaunchSetup& setup);
