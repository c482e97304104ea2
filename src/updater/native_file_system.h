#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <system_error>

// Where a path leaves Qt for the operating system: in the platform's
// file-name encoding (QFile::encodeName on POSIX, wide on Windows), never
// through the C++ global locale, which stays "C" and cannot express a
// Chinese folder or a user name with accents.
class NativeFileSystem {
public:
    enum class Kind { Missing,
                      File,
                      Folder,
                      Other };

    static std::filesystem::path path(const QString& path);
    static QByteArray encoded(const QString& path);

    // Does not follow links.
    static Kind kindOf(const QString& path);
    // Replaces an existing file at `to`. false with the reason on failure
    // (and the system's error in `code`).
    static bool rename(const QString& from, const QString& to, QString* error, std::error_code* code = nullptr);
    // One folder; an existing folder counts as made.
    static bool makeFolder(const QString& path, std::error_code* code = nullptr);
    // Writes everything cached for the volume holding path to the disk (data
    // and folder entries), so a power cut after the next rename never finds
    // an empty file under the new name.
    static bool flushVolumeOf(const QString& path, std::error_code* code = nullptr);
    // Writes one file's data (or a folder's entries) to the disk.
    static bool flush(const QString& path, std::error_code* code = nullptr);
    // The error of the system call that failed last on this thread.
    static std::error_code lastError();
};
