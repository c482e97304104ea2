/*
 * Serves as the archive library's output stream over a descriptor the caller already opened. Write
 * pushes each block fully into the file and keeps the block's first bytes for head(). A write
 * error is stored rather than raised, and close reports it together with any close error. The
 * stream owns the descriptor, which close or the destructor closes exactly once.
 */
#include "out_file_stream.h"

#include "extracted_contents.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#define sz_write _write
#define sz_close _close
// _commit exists only on Windows, where close uses it to flush the file to disk.
#define sz_commit _commit
#else
#include <unistd.h>
#define sz_write ::write
#define sz_close ::close
#endif

OutFileStream::OutFileStream(int fd, const QString& path) :
    fd_(fd), path_(path) { }

OutFileStream::~OutFileStream()
{
    if (fd_ >= 0)
        sz_close(fd_);
}

sz::HRESULT OutFileStream::QueryInterface(const sz::GUID& iid, void** object)
{
    return queryFrom({&sz::IID_ISequentialOutStream}, iid, object);
}

sz::HRESULT OutFileStream::Write(const void* data, std::uint32_t size, std::uint32_t* processed)
{
    if (processed)
        *processed = 0;
    if (fd_ < 0)
        return sz::HR_FAIL;
    const char* p = static_cast<const char*>(data);
    // Only the bytes still missing from the head are appended: with head_ 6 bytes short, a
    // 100-byte block adds 6.
    if (head_.size() < ExtractedContents::kHeadSize)
        head_.append(p, int(qMin<std::uint32_t>(size, std::uint32_t(ExtractedContents::kHeadSize - head_.size()))));
    std::uint32_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes at the offset reached and
    // retries after a signal interruption.
    while (done < size) {
        const auto n = sz_write(fd_, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeErrno_ = errno; // a full disk ends up here
            if (processed)
                *processed = done;
            return sz::HR_FAIL;
        }
        done += std::uint32_t(n);
    }
    if (processed)
        *processed = done;
    return sz::HR_OK;
}

bool OutFileStream::close(QString* error, std::error_code* code)
{
    int closeErrno = 0;
    if (fd_ >= 0) {
#ifdef _WIN32
        // No per-volume flush there: each staged file goes to the disk here.
        if (sz_commit(fd_) != 0 && !writeErrno_)
            writeErrno_ = errno;
#endif
        if (sz_close(fd_) != 0)
            closeErrno = errno;
        fd_ = -1;
    }
    // The stored write error wins over a close error, because it happened first.
    const int failure = writeErrno_ ? writeErrno_ : closeErrno;
    if (failure && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(failure)));
    if (failure && code)
        *code = std::error_code(failure, std::generic_category());
    return failure == 0;
}
