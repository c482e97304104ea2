/*
 * Serves the archive library's reads and seeks from a QFile, opened read-only and unbuffered in
 * the constructor, and answers with the library's HRESULT codes.
 */
#include "in_file_stream.h"

InFileStream::InFileStream(const QString& path) :
    file_(path)
{
    // A failed open is not reported here; callers check isOpen() and errorString().
    file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

sz::HRESULT InFileStream::QueryInterface(const sz::GUID& iid, void** object)
{
    return queryFrom({&sz::IID_ISequentialInStream, &sz::IID_IInStream}, iid, object);
}

sz::HRESULT InFileStream::Read(void* data, std::uint32_t size, std::uint32_t* processed)
{
    // Cleared first so that a failed read reports 0 bytes.
    if (processed)
        *processed = 0;
    // A short read, including 0 at end of file, is still HR_OK; only a read error fails.
    const qint64 got = file_.read(static_cast<char*>(data), size);
    if (got < 0)
        return sz::HR_FAIL;
    if (processed)
        *processed = std::uint32_t(got);
    return sz::HR_OK;
}

// Origins 0, 1 and 2 count from the start, the current position and the end. For example, offset
// -10 from the end of a 100-byte file lands at 90.
sz::HRESULT InFileStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition)
{
    qint64 base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = file_.pos();
        break;
    case 2:
        base = file_.size();
        break;
    default:
        return sz::HR_INVALIDARG;
    }
    const qint64 target = base + offset;
    if (target < 0)
        return sz::HR_INVALIDARG; // seeking before the start is an error by contract
    if (!file_.seek(target))
        return sz::HR_FAIL;
    if (newPosition)
        *newPosition = std::uint64_t(target);
    return sz::HR_OK;
}
