#pragma once

#include "directory_options.h"
#include "file_directory.h"

// A side's current options and listing, handed to the other side.
struct DirectoryData {
    DirectoryOptions options;
    FileDirectory directory;
};
