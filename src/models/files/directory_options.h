#pragma once

#include <QString>

// The settings of one side: its home folder (empty until known), whether
// hidden items are listed, and whether its paths follow Windows rules.
struct DirectoryOptions {
    QString home;
    bool showHidden = false;
    bool isWindows = false;

    bool operator==(const DirectoryOptions&) const = default;
    void clear() { *this = DirectoryOptions(); }
};
