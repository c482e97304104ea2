/*
 * Opens a zip archive through the archive library's COM-style interfaces, lists its items and
 * extracts chosen ones. The constructor opens the file stream and the archive, then readItems
 * fills items_ from per-item properties; extract hands sorted indices and a callback to the
 * library. Failures are reported as BitException, with kind Damaged when the archive itself cannot
 * be read. archive_ is held until destruction, which closes and releases it.
 */
#include "bit_archive_reader.h"

#include "bit_exception.h"
#include "bit_library.h"
#include "in_file_stream.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An open callback that ignores progress and lets opening go on.
class OpenCallback final : public ComObject<sz::IArchiveOpenCallback> {
public:
    sz::HRESULT SZ_CALL QueryInterface(const sz::GUID& iid, void** object) override
    {
        return queryFrom({&sz::IID_IArchiveOpenCallback}, iid, object);
    }
    sz::HRESULT SZ_CALL SetTotal(const std::uint64_t*, const std::uint64_t*) override { return sz::HR_OK; }
    sz::HRESULT SZ_CALL SetCompleted(const std::uint64_t*, const std::uint64_t*) override { return sz::HR_OK; }

private:
    void destroy() override { delete this; }
};

// Holds one reference and releases it at scope exit; it cannot be copied, so the reference is
// released once.
template <class T>
struct Ref {
    T* p;
    explicit Ref(T* object) :
        p(object) { }
    ~Ref()
    {
        if (p)
            p->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

// Readable text for the known result codes; any other code becomes its value in eight zero-padded
// hex digits.
std::string hresultText(sz::HRESULT hr)
{
    switch (hr) {
    case sz::HR_ABORT:
        return "Operation aborted";
    case sz::HR_OUTOFMEMORY:
        return "Out of memory";
    case sz::HR_NOTIMPL:
        return "Not implemented";
    case sz::HR_INVALIDARG:
        return "Invalid argument";
    default:
        break;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "error 0x%08X", unsigned(hr));
    return buffer;
}

} // namespace

BitArchiveReader::BitArchiveReader(const BitLibrary& library, const QString& archivePath, const QString&) :
    library_(library), path_(archivePath)
{
    Ref<InFileStream> stream(new InFileStream(archivePath));
    if (!stream.p->isOpen())
        throw BitException(QStringLiteral("Cannot open archive: ") + stream.p->errorString());
    archive_ = library_.createZipArchive();
    Ref<OpenCallback> callback(new OpenCallback);
    // 1 << 22 is 4,194,304 bytes, passed to the library as the maxCheckStart limit.
    const std::uint64_t maxCheckStart = 1 << 22;
    const sz::HRESULT hr = archive_->Open(stream.p, &maxCheckStart, callback.p);
    if (hr != sz::HR_OK) {
        archive_->Release();
        archive_ = nullptr;
        // HR_FALSE is reported as a file that holds no valid zip archive.
        if (hr == sz::HR_FALSE)
            throw BitException(QStringLiteral("Cannot open archive: it is not a valid zip archive"), BitException::Kind::Damaged);
        throw BitException("Cannot open archive: " + hresultText(hr));
    }
    // A constructor that throws runs no destructor, so the opened archive is closed and released
    // here.
    try {
        readItems();
    } catch (...) {
        archive_->Close();
        archive_->Release();
        archive_ = nullptr;
        throw;
    }
}

BitArchiveReader::~BitArchiveReader()
{
    if (archive_) {
        archive_->Close();
        archive_->Release();
    }
}

void BitArchiveReader::readItems()
{
    std::uint32_t count = 0;
    if (archive_->GetNumberOfItems(&count) != sz::HR_OK)
        throw BitException(QStringLiteral("Cannot read the item list of the archive"), BitException::Kind::Damaged);
    items_.reserve(int(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        BitArchiveItem item;
        item.index = i;
        sz::PROPVARIANT value {};
        if (archive_->GetProperty(i, sz::kpidPath, &value) != sz::HR_OK)
            throw BitException(QStringLiteral("Cannot read the item list of the archive"), BitException::Kind::Damaged);
        // Only the path is required; every other property keeps its default when it is missing or
        // of another type.
        item.path = library_.takeString(value);
        if (archive_->GetProperty(i, sz::kpidIsDir, &value) == sz::HR_OK && value.vt == sz::VT_BOOL)
            item.isDir = value.boolVal != 0;
        library_.clear(value);
        if (archive_->GetProperty(i, sz::kpidSize, &value) == sz::HR_OK && value.vt == sz::VT_UI8)
            item.size = value.uhVal;
        library_.clear(value);
        if (archive_->GetProperty(i, sz::kpidEncrypted, &value) == sz::HR_OK && value.vt == sz::VT_BOOL)
            item.isEncrypted = value.boolVal != 0;
        library_.clear(value);
        // With the Unix extension flag set, the high 16 attribute bits hold the mode; a POSIX
        // attribute, if present, overrides it.
        if (archive_->GetProperty(i, sz::kpidAttrib, &value) == sz::HR_OK && value.vt == sz::VT_UI4
            && (value.ulVal & sz::kAttribUnixExtension))
            item.unixMode = value.ulVal >> 16;
        library_.clear(value);
        if (archive_->GetProperty(i, sz::kpidPosixAttrib, &value) == sz::HR_OK && value.vt == sz::VT_UI4)
            item.unixMode = value.ulVal;
        library_.clear(value);
        if (archive_->GetProperty(i, sz::kpidSymLink, &value) == sz::HR_OK && value.vt == sz::VT_BSTR
            && value.bstrVal && value.bstrVal[0])
            item.isSymLink = true;
        library_.clear(value);
        // POSIX file-type bits that mark a symbolic link also flag the item, even without a link
        // target.
        if ((item.unixMode & 0170000) == 0120000)
            item.isSymLink = true;
        items_.push_back(item);
    }
}

ExtractedContents BitArchiveReader::extract(const QString& outFolder,
                                            const QHash<std::uint32_t, ExtractCallback::Target>& plan,
                                            ExtractCallback::ProgressCallback progress,
                                            ExtractCallback::TotalCallback total, ExtractCallback::FileCallback file)
{
    // QHash order is unspecified, so the keys are collected and then sorted.
    std::vector<std::uint32_t> indices;
    indices.reserve(plan.size());
    for (auto it = plan.constBegin(); it != plan.constEnd(); ++it)
        indices.push_back(it.key());
    std::sort(indices.begin(), indices.end()); // the library walks them in order
    Ref<ExtractCallback> callback(new ExtractCallback(outFolder, plan, std::move(progress), std::move(total), std::move(file)));
    const sz::HRESULT hr = archive_->Extract(indices.data(), std::uint32_t(indices.size()), 0, callback.p);
    // finish runs before the error is read; the callback's own error is checked first, so its
    // detail and system code take precedence over the bare result code.
    callback.p->finish();
    const QString error = callback.p->errorString();
    if (!error.isEmpty())
        throw BitException(error, callback.p->damaged() ? BitException::Kind::Damaged : BitException::Kind::Failed,
                           callback.p->errorCode());
    if (hr != sz::HR_OK)
        throw BitException("Cannot extract the archive: " + hresultText(hr));
    return callback.p->contents();
}
