/*
 * Opens a stdio file by its absolute path, with the wide-character call on Windows and the
 * file-name encoding elsewhere. It can attach a full buffer of its own and records the system's
 * error number when an open or a close fails.
 */
#include "local_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

LocalFile::LocalFile(const QString& path, const char* mode, std::size_t writeBuffer)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    errno = 0;
#ifdef _WIN32
    file_ = _wfopen(reinterpret_cast<const wchar_t*>(absolute.utf16()),
                    reinterpret_cast<const wchar_t*>(QString::fromLatin1(mode).utf16()));
#else
    file_ = std::fopen(QFile::encodeName(absolute).constData(), mode);
#endif
    // EIO is used when fopen failed without setting errno, so openError() is nonzero after any
    // failed open.
    if (!file_)
        openError_ = errno ? errno : EIO;
    if (file_ && writeBuffer > 0) {
        buffer_.reset(new char[writeBuffer]);
        std::setvbuf(file_, buffer_.get(), _IOFBF, writeBuffer);
    }
}

LocalFile::~LocalFile()
{
    close();
}

// Leaves the position at the end of the file, so callers that read from the start must rewind
// first.
long long LocalFile::length()
{
    if (!file_)
        return 0;
#ifdef _WIN32
    _fseeki64(file_, 0, SEEK_END);
    const long long end = _ftelli64(file_);
#else
    fseeko(file_, 0, SEEK_END);
    const long long end = ftello(file_);
#endif
    return end;
}

bool LocalFile::close()
{
    if (!file_)
        return true;
    // A full disk shows up here at the latest.
    errno = 0;
    // The flush is checked apart from fclose so that fclose cannot overwrite its errno; a flush
    // error takes precedence.
    const bool flushed = std::fflush(file_) == 0;
    const int flushError = errno;
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed)
        closeError_ = flushError ? flushError : EIO;
    else if (!closed)
        closeError_ = errno ? errno : EIO;
    return flushed && closed;
}
