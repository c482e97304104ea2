/*
 * Turns Qt paths into the operating system's native path form and wraps the few file operations
 * the updater needs: asking a path's kind, renaming, making one folder and flushing to disk. Every
 * operation passes its path through path() or encoded(), so none depends on the C++ global locale.
 * Each returns false on failure and writes the failure to an optional std::error_code. That code
 * comes from the std::filesystem call or, after a raw system call, from lastError(). On success
 * the code is left untouched.
 */
#include "native_file_system.h"

#include <QFile>

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::filesystem::path NativeFileSystem::path(const QString& path)
{
#ifdef _WIN32
    // toStdWString yields UTF-16 here, which the wide-path constructor takes with no code-page
    // conversion.
    return std::filesystem::path(path.toStdWString());
#else
    // The byte-string constructor takes the bytes as they are.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QByteArray NativeFileSystem::encoded(const QString& path)
{
    return QFile::encodeName(path);
}

NativeFileSystem::Kind NativeFileSystem::kindOf(const QString& p)
{
    std::error_code ec;
    // The error_code overload does not throw. A path that cannot be examined reports none or
    // not_found, so kindOf turns it into Missing.
    const auto status = std::filesystem::symlink_status(path(p), ec);
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return Kind::Missing;
    case std::filesystem::file_type::regular:
        return Kind::File;
    case std::filesystem::file_type::directory:
        return Kind::Folder;
    default:
        // Symlinks, sockets, devices and the like end here, because the status is taken without
        // following links.
        return Kind::Other;
    }
}

std::error_code NativeFileSystem::lastError()
{
#ifdef _WIN32
    return std::error_code(int(GetLastError()), std::system_category());
#else
    // generic_category makes errno values compare equal to std::errc constants, while GetLastError
    // values belong to system_category.
    return std::error_code(errno, std::generic_category());
#endif
}

bool NativeFileSystem::rename(const QString& from, const QString& to, QString* error, std::error_code* code)
{
    std::error_code ec;
    // std::filesystem::rename replaces an existing target file, and the error_code overload
    // reports a failure instead of throwing.
    std::filesystem::rename(path(from), path(to), ec);
    if (ec && error)
        *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(ec.message().c_str()));
    if (ec && code)
        *code = ec;
    return !ec;
}

bool NativeFileSystem::makeFolder(const QString& p, std::error_code* code)
{
    std::error_code ec;
    std::filesystem::create_directory(path(p), ec);
    if (ec && code)
        *code = ec;
    // create_directory can leave ec clear when something already stands at p, so the kind is
    // checked afterwards. Only an existing or new folder counts as made, and a file there gives
    // not_a_directory.
    if (!ec && kindOf(p) != Kind::Folder) {
        if (code)
            *code = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return !ec;
}

bool NativeFileSystem::flushVolumeOf(const QString& p, std::error_code* code)
{
#ifdef _WIN32
    // No per-volume flush for unprivileged programs; the files are flushed
    // one by one as they are written.
    Q_UNUSED(p);
    Q_UNUSED(code);
    return true;
#else
    // The path is opened read-only only to get a descriptor on its file system. syncfs flushes
    // that file system alone, while sync() elsewhere flushes every volume and reports nothing.
    const int fd = ::open(encoded(p).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (code)
            *code = lastError();
        return false;
    }
#ifdef __linux__
    const bool ok = ::syncfs(fd) == 0;
#else
    ::sync();
    const bool ok = true;
#endif
    if (!ok && code)
        *code = lastError();
    ::close(fd);
    return ok;
#endif
}

bool NativeFileSystem::flush(const QString& p, std::error_code* code)
{
#ifdef _WIN32
    // Folder entries cannot be flushed one by one there; NTFS journals them.
    if (kindOf(p) == Kind::Folder)
        return true;
    // FlushFileBuffers needs write access. The share flags let the open succeed while other
    // handles still hold the file.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(p.utf16()), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (code)
            *code = lastError();
        return false;
    }
    const bool ok = FlushFileBuffers(h) != 0;
    if (!ok && code)
        *code = lastError();
    CloseHandle(h);
    return ok;
#else
    // fsync needs only a descriptor, so a read-only open is enough, and it also opens folders,
    // whose entries fsync then writes.
    const int fd = ::open(encoded(p).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (code)
            *code = lastError();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok && code)
        *code = lastError();
    ::close(fd);
    return ok;
#endif
}
