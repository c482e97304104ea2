/*
 * Implements the library's extract callback, writing each extracted item only to the target
 * planned for its index. GetStream looks up the target, makes its folders and opens a new file.
 * SetOperationResult, or the next GetStream, closes that file and records it. Only the first
 * failure is kept, with its system error and whether the archive data was at fault. A false from
 * the progress callback aborts, and HR_FAIL stops the library. contents() reports the files and
 * folder items once extraction ends.
 */
#include "extract_callback.h"

#include "native_file_system.h"
#include "out_file_stream.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#endif

namespace {

// Unknown codes keep their number, e.g. 99 becomes "Unknown error 99".
QString resultText(std::int32_t result)
{
    switch (result) {
    case sz::kUnsupportedMethod:
        return QStringLiteral("Unsupported compression method");
    case sz::kDataError:
        return QStringLiteral("Data error");
    case sz::kCRCError:
        return QStringLiteral("CRC failed");
    case sz::kUnavailable:
        return QStringLiteral("Unavailable data");
    case sz::kUnexpectedEnd:
        return QStringLiteral("Unexpected end of data");
    case sz::kDataAfterEnd:
        return QStringLiteral("There are some data after the end of the payload data");
    case sz::kIsNotArc:
        return QStringLiteral("Is not archive");
    case sz::kHeadersError:
        return QStringLiteral("Headers error");
    case sz::kWrongPassword:
        return QStringLiteral("Wrong password");
    default:
        return QStringLiteral("Unknown error %1").arg(result);
    }
}

// Returns a file descriptor, or a negative value on failure with the reason left as the system's
// last error.
int openNewFile(const QString& path, std::uint32_t unixMode)
{
#ifdef _WIN32
    Q_UNUSED(unixMode);
    return _wopen(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                  _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // Keep the execute bits a package gives its programs; never set-id bits.
    const mode_t mode = (unixMode & 0111) ? 0755 : 0644;
    // O_NOFOLLOW makes the open fail on a symbolic link already at the target, and O_TRUNC empties
    // an existing file. An item mode of 0700 still yields 0755, and 0600 yields 0644.
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
#endif
}

} // namespace

ExtractCallback::ExtractCallback(const QString& outFolder, QHash<std::uint32_t, Target> plan,
                                 ProgressCallback progress, TotalCallback total, FileCallback file) :
    outFolder_(QDir::cleanPath(QDir(outFolder).absolutePath())),
    plan_(std::move(plan)),
    progress_(std::move(progress)), total_(std::move(total)), file_(std::move(file))
{
    // Because the output folder counts as made, makeFolder's recursion stops there without probing
    // it.
    madeFolders_.insert(outFolder_);
}

ExtractedContents ExtractCallback::contents() const
{
    ExtractedContents out;
    // written_ is a QMap, so files come out sorted by relative path.
    out.files.reserve(written_.size());
    for (const auto& file : written_)
        out.files << file;
    out.folders = folderItems_;
    return out;
}

bool ExtractCallback::makeFolder(const QString& path, std::error_code* code)
{
    // Thousands of files share a few dozen folders: each is made once,
    // parents first, without probing.
    if (madeFolders_.contains(path))
        return true;
    const QString parent = QFileInfo(path).path();
    // A path equal to its own parent is a root that is not in the set, so it fails instead of
    // recursing forever.
    if (parent == path || (!madeFolders_.contains(parent) && !makeFolder(parent, code)))
        return false;
    if (!NativeFileSystem::makeFolder(path, code))
        return false;
    madeFolders_.insert(path);
    return true;
}

ExtractCallback::~ExtractCallback()
{
    closeCurrent();
}

sz::HRESULT ExtractCallback::QueryInterface(const sz::GUID& iid, void** object)
{
    return queryFrom({&sz::IID_IProgress, &sz::IID_IArchiveExtractCallback}, iid, object);
}

sz::HRESULT ExtractCallback::SetTotal(std::uint64_t total)
{
    if (total_)
        total_(total);
    return sz::HR_OK;
}

sz::HRESULT ExtractCallback::SetCompleted(const std::uint64_t* completed)
{
    // A null pointer is ignored, and a false from the progress callback makes the library abort.
    if (completed && progress_ && !progress_(*completed))
        return sz::HR_ABORT;
    return sz::HR_OK;
}

void ExtractCallback::fail(const QString& message, std::error_code code, bool damaged)
{
    // Later calls leave the message, code and damaged flag unchanged.
    if (error_.isEmpty()) {
        error_ = message;
        code_ = code;
        damaged_ = damaged;
    }
}

sz::HRESULT ExtractCallback::GetStream(std::uint32_t index, sz::ISequentialOutStream** stream, std::int32_t askMode)
{
    if (!stream)
        return sz::HR_INVALIDARG;
    *stream = nullptr;
    // Closes any file still open before the next item is handled.
    closeCurrent();
    // Test and skip modes get no stream, so nothing is written for them.
    if (askMode != sz::kExtract)
        return sz::HR_OK;
    const auto it = plan_.constFind(index);
    // An index missing from the plan was never checked, so it is refused instead of written.
    if (it == plan_.constEnd()) {
        fail(QStringLiteral("Item %1 was not asked for").arg(index));
        return sz::HR_FAIL;
    }
    const Target& target = it.value();
    std::error_code code;
    if (target.isDir) {
        if (!makeFolder(target.path, &code)) {
            fail(QStringLiteral("Cannot create folder %1: %2").arg(target.path, QString::fromStdString(code.message())), code);
            return sz::HR_FAIL;
        }
        // Folder items get no stream; only their relative path is recorded.
        folderItems_ << target.relative;
        return sz::HR_OK;
    }
    const QString parent = QFileInfo(target.path).path();
    if (!makeFolder(parent, &code)) {
        fail(QStringLiteral("Cannot create folder %1: %2").arg(parent, QString::fromStdString(code.message())), code);
        return sz::HR_FAIL;
    }
    const int fd = openNewFile(target.path, target.unixMode);
    if (fd < 0) {
        code = NativeFileSystem::lastError();
        fail(QStringLiteral("Cannot create file %1: %2").arg(target.path, QString::fromStdString(code.message())), code);
        return sz::HR_FAIL;
    }
    if (file_)
        file_(QFileInfo(target.path).fileName());
    current_ = new OutFileStream(fd, target.path);
    currentPath_ = target.path;
    currentFile_ = {target.relative, (target.unixMode & 0111) != 0, {}};
    current_->AddRef(); // one reference for the library, one kept here
    *stream = current_;
    return sz::HR_OK;
}

sz::HRESULT ExtractCallback::PrepareOperation(std::int32_t)
{
    return sz::HR_OK;
}

sz::HRESULT ExtractCallback::SetOperationResult(std::int32_t result)
{
    if (current_) {
        QString error;
        std::error_code code;
        if (!current_->close(&error, &code))
            fail(error, code);
    }
    // A non-OK result is treated as damaged archive data and names the file being written.
    if (result != sz::kOK)
        fail(QStringLiteral("%1 : %2").arg(resultText(result), currentPath_), {}, true);
    closeCurrent();
    // Once any failure is recorded, every later item returns HR_FAIL, even one that succeeded
    // itself.
    return error_.isEmpty() ? sz::HR_OK : sz::HR_FAIL;
}

void ExtractCallback::closeCurrent()
{
    if (current_) {
        QString error;
        std::error_code code;
        if (!current_->close(&error, &code))
            fail(error, code);
        // The first bytes are recorded and the file is listed even when closing failed.
        currentFile_.head = current_->head();
        written_.insert(currentFile_.relative, currentFile_);
        current_->Release();
        current_ = nullptr;
    }
}
