/*
 * Declares the binary contract this program shares with the archive library: result codes, GUID
 * interface ids, the PROPVARIANT value carrier, property and result enums, and the abstract
 * interfaces in their method order. Every interface derives from IUnknown, so any object can be
 * asked for another interface by GUID and is kept alive by AddRef and Release. An IInArchive is
 * opened on an IInStream. Its Extract then asks the caller's IArchiveExtractCallback for an
 * ISequentialOutStream per item index and hands each result to SetOperationResult. The function
 * types describe the library's exports through which objects are created.
 */
#pragma once

// The object interface of the archive library, declared from its documented
// COM-style contract: reference-counted interfaces identified by GUIDs, all
// methods returning an HRESULT. On Linux the library keeps the Windows layout
// without a virtual destructor in IUnknown, which BitLibrary checks at load
// time before any object is created.

#include <cstdint>
#include <cstring>

#ifdef _WIN32
// __stdcall matches the library's calling convention on Windows, and other platforms use the
// default convention.
#define SZ_CALL __stdcall
#else
#define SZ_CALL
#endif

namespace sz {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using PROPID = std::uint32_t;
using VARTYPE = std::uint16_t;
using BSTR = wchar_t*;

// Named apart from the Windows SDK's macros of the same values.

constexpr HRESULT HR_OK = 0;
// HR_FALSE is a success value. HRESULT failures are the negative values, as the codes below are
// once cast.
constexpr HRESULT HR_FALSE = 1;
constexpr HRESULT HR_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT HR_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT HR_ABORT = HRESULT(0x80004004u);
constexpr HRESULT HR_FAIL = HRESULT(0x80004005u);
constexpr HRESULT HR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT HR_INVALIDARG = HRESULT(0x80070057u);

// The fields give the 16-byte layout GUIDs have in memory, with no padding, which lets operator==
// compare the bytes directly.
struct GUID {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Interface ids: {23170F69-40C1-278A-0000-00gg00ii0000}, gg the group, ii the id.
constexpr GUID interfaceId(std::uint8_t group, std::uint8_t id)
{
    // Example: interfaceId(0x03, 0x02) gives {23170F69-40C1-278A-0000-000300020000}, the id of
    // ISequentialOutStream.
    return GUID {0x23170F69u, 0x40C1u, 0x278Au, {0, 0, 0, group, 0, id, 0, 0}};
}

// IUnknown keeps the standard COM id, outside the library's own numbering.
inline constexpr GUID IID_IUnknown {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IProgress = interfaceId(0x00, 0x05);
inline constexpr GUID IID_ISequentialInStream = interfaceId(0x03, 0x01);
inline constexpr GUID IID_ISequentialOutStream = interfaceId(0x03, 0x02);
inline constexpr GUID IID_IInStream = interfaceId(0x03, 0x03);
inline constexpr GUID IID_IArchiveOpenCallback = interfaceId(0x06, 0x10);
inline constexpr GUID IID_IArchiveExtractCallback = interfaceId(0x06, 0x20);
inline constexpr GUID IID_IInArchive = interfaceId(0x06, 0x60);

enum VarType : VARTYPE {
    VT_EMPTY = 0,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI4 = 19,
    VT_UI8 = 21,
};

// vt tells which union member holds the value. The three reserved words put the union at offset 8,
// where the library writes it.
struct PROPVARIANT {
    VARTYPE vt;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint16_t reserved3;
    union {
        std::int16_t boolVal; // VARIANT_BOOL: -1 true, 0 false
        std::uint32_t ulVal;
        std::uint64_t uhVal;
        BSTR bstrVal;
    };
};
static_assert(sizeof(PROPVARIANT) == 8 + sizeof(void*) || sizeof(PROPVARIANT) == 16);

// Item and handler property ids used here.
enum ItemProp : PROPID {
    kpidPath = 3,
    kpidIsDir = 6,
    kpidSize = 7,
    kpidAttrib = 9,
    kpidEncrypted = 15,
    kpidPosixAttrib = 53,
    kpidSymLink = 54,
};
enum HandlerProp : PROPID {
    kHandlerName = 0,
    kHandlerClassID = 1,
};
enum ModuleProp : PROPID {
    kModuleInterfaceType = 0,
    kModuleVersion = 1,
};

// These are the values of the askMode argument of GetStream and PrepareOperation.
enum AskMode : std::int32_t { kExtract = 0,
                              kTest = 1,
                              kSkip = 2 };
// SetOperationResult receives one of these per item, and only kOK means the item came out whole.
enum OperationResult : std::int32_t {
    kOK = 0,
    kUnsupportedMethod = 1,
    kDataError = 2,
    kCRCError = 3,
    kUnavailable = 4,
    kUnexpectedEnd = 5,
    kDataAfterEnd = 6,
    kIsNotArc = 7,
    kHeadersError = 8,
    kWrongPassword = 9,
};

// Windows attribute bit telling that the high 16 bits carry a Unix mode.
constexpr std::uint32_t kAttribUnixExtension = 0x8000;

// Declaration order fixes each method's vtable slot, which the library calls by position.
// Reordering or inserting methods here would shift every slot.
struct IUnknown {
    virtual HRESULT SZ_CALL QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG SZ_CALL AddRef() = 0;
    virtual ULONG SZ_CALL Release() = 0;
};

struct ISequentialInStream : IUnknown {
    virtual HRESULT SZ_CALL Read(void* data, std::uint32_t size, std::uint32_t* processed) = 0;
};

struct IInStream : ISequentialInStream {
    virtual HRESULT SZ_CALL Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) = 0;
};

struct ISequentialOutStream : IUnknown {
    virtual HRESULT SZ_CALL Write(const void* data, std::uint32_t size, std::uint32_t* processed) = 0;
};

struct IProgress : IUnknown {
    virtual HRESULT SZ_CALL SetTotal(std::uint64_t total) = 0;
    virtual HRESULT SZ_CALL SetCompleted(const std::uint64_t* completed) = 0;
};

struct IArchiveOpenCallback : IUnknown {
    virtual HRESULT SZ_CALL SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) = 0;
    virtual HRESULT SZ_CALL SetCompleted(const std::uint64_t* files, const std::uint64_t* bytes) = 0;
};

// Deriving from IProgress puts SetTotal and SetCompleted in the slots right after IUnknown's
// three, ahead of GetStream.
struct IArchiveExtractCallback : IProgress {
    virtual HRESULT SZ_CALL GetStream(std::uint32_t index, ISequentialOutStream** stream, std::int32_t askMode) = 0;
    virtual HRESULT SZ_CALL PrepareOperation(std::int32_t askMode) = 0;
    virtual HRESULT SZ_CALL SetOperationResult(std::int32_t result) = 0;
};

struct IInArchive : IUnknown {
    virtual HRESULT SZ_CALL Open(IInStream* stream, const std::uint64_t* maxCheckStart, IArchiveOpenCallback* callback) = 0;
    virtual HRESULT SZ_CALL Close() = 0;
    virtual HRESULT SZ_CALL GetNumberOfItems(std::uint32_t* count) = 0;
    virtual HRESULT SZ_CALL GetProperty(std::uint32_t index, PROPID prop, PROPVARIANT* value) = 0;
    virtual HRESULT SZ_CALL Extract(const std::uint32_t* indices, std::uint32_t count, std::int32_t testMode,
                                    IArchiveExtractCallback* callback)
        = 0;
    virtual HRESULT SZ_CALL GetArchiveProperty(PROPID prop, PROPVARIANT* value) = 0;
    virtual HRESULT SZ_CALL GetNumberOfProperties(std::uint32_t* count) = 0;
    virtual HRESULT SZ_CALL GetPropertyInfo(std::uint32_t index, BSTR* name, PROPID* prop, VARTYPE* type) = 0;
    virtual HRESULT SZ_CALL GetNumberOfArchiveProperties(std::uint32_t* count) = 0;
    virtual HRESULT SZ_CALL GetArchivePropertyInfo(std::uint32_t index, BSTR* name, PROPID* prop, VARTYPE* type) = 0;
};

// Exports of the library.
using CreateObjectFn = HRESULT(SZ_CALL*)(const GUID* classId, const GUID* iid, void** object);
using GetNumberOfFormatsFn = HRESULT(SZ_CALL*)(std::uint32_t* count);
using GetHandlerProperty2Fn = HRESULT(SZ_CALL*)(std::uint32_t index, PROPID prop, PROPVARIANT* value);
using GetModulePropFn = HRESULT(SZ_CALL*)(PROPID prop, PROPVARIANT* value);
using SysFreeStringFn = void(SZ_CALL*)(BSTR text);

} // namespace sz
