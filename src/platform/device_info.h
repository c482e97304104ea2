#pragma once

#include <QString>

// What the core needs to know about this computer at start-up.
class DeviceInfo {
public:
    // The computer's name; throws std::runtime_error when it cannot be read.
    static QString computerName();
    // Path of the user's Documents folder; throws std::runtime_error when
    // there is none.
    static QString documentsFolder();
    // The operating system's locale name, such as "en-US" or "zh-CN".
    static QString localeName();
    // The Windows build number (19045 for "10.0.19045"); 0 elsewhere.
    // Throws std::runtime_error when Windows does not tell it.
    static int windowsBuildNumber();
};
