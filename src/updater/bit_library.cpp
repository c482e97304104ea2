/*
 * Loads the archive library with QLibrary and checks it before use: the required exports must
 * exist, its interface layout must be the plain one, and it must offer a zip handler. The class id
 * of that handler is kept for createZipArchive. Any failed check unloads the library and throws.
 * The PROPVARIANT helpers free BSTR values through the library's own SysFreeString, or through the
 * system's on Windows.
 */
#include "bit_library.h"

#include "bit_exception.h"

#ifdef Q_OS_WIN
// windows.h first: the others build on it.
#include <windows.h>

#include <oleauto.h>
#endif

namespace {
std::string text(const QString& s)
{
    // Exception messages carry std::string, so Qt strings are converted in the local 8-bit
    // encoding.
    return s.toLocal8Bit().toStdString();
}
} // namespace

QString BitLibrary::fileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("7z.dll");
#else
    return QStringLiteral("7z.so");
#endif
}

BitLibrary::BitLibrary(const QString& path) :
    library_(path)
{
    library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library_.load())
        throw BitException("Failed to load the 7-Zip library: " + text(library_.errorString()));

    // The library is unloaded before throwing because a destructor does not run when its
    // constructor throws.
    auto fail = [this](const std::string& why) {
        library_.unload();
        throw BitException("Not a usable 7-Zip library (" + why + "): " + text(library_.fileName()));
    };
    createObject_ = reinterpret_cast<sz::CreateObjectFn>(library_.resolve("CreateObject"));
    auto numberOfFormats = reinterpret_cast<sz::GetNumberOfFormatsFn>(library_.resolve("GetNumberOfFormats"));
    auto handlerProperty = reinterpret_cast<sz::GetHandlerProperty2Fn>(library_.resolve("GetHandlerProperty2"));
    auto moduleProp = reinterpret_cast<sz::GetModulePropFn>(library_.resolve("GetModuleProp"));
#ifdef Q_OS_WIN
    // On Windows a BSTR belongs to the system allocator, so the system's free is used instead of
    // an export.
    sysFreeString_ = [](sz::BSTR s) { ::SysFreeString(s); };
#else
    sysFreeString_ = reinterpret_cast<sz::SysFreeStringFn>(library_.resolve("SysFreeString"));
#endif
    if (!createObject_ || !numberOfFormats || !handlerProperty || !sysFreeString_)
        fail("missing exports");

    // Objects are exchanged across the library boundary by vtable, so the
    // library must lay out IUnknown as declared here: without a virtual
    // destructor. Libraries that cannot tell are only trusted on Windows,
    // where that layout is the only one.
    if (moduleProp) {
        sz::PROPVARIANT value {};
        if (moduleProp(sz::kModuleInterfaceType, &value) != sz::HR_OK)
            fail("no interface type");
        // An empty value, or a UI4 equal to 0, counts as the plain layout; any other type or value
        // fails.
        const bool plainLayout = value.vt == sz::VT_EMPTY || (value.vt == sz::VT_UI4 && value.ulVal == 0);
        clear(value);
        if (!plainLayout)
            fail("unsupported interface layout");
    } else {
#ifndef Q_OS_WIN
        fail("unknown interface layout");
#endif
    }

    std::uint32_t formats = 0;
    if (numberOfFormats(&formats) != sz::HR_OK)
        fail("no formats");
    bool found = false;
    // The loop stops at the first handler whose name is "zip" in any case; handlers whose name
    // cannot be read are skipped.
    for (std::uint32_t i = 0; i < formats && !found; ++i) {
        sz::PROPVARIANT name {};
        if (handlerProperty(i, sz::kHandlerName, &name) != sz::HR_OK)
            continue;
        const QString formatName = takeString(name);
        if (formatName.compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0)
            continue;
        sz::PROPVARIANT id {};
        if (handlerProperty(i, sz::kHandlerClassID, &id) == sz::HR_OK && id.vt == sz::VT_BSTR && id.bstrVal) {
            // The class id comes back as a BSTR holding the raw GUID bytes, so its first
            // sizeof(GUID) bytes are copied.
            std::memcpy(&zipClassId_, id.bstrVal, sizeof(sz::GUID));
            found = true;
        }
        // This frees the id's BSTR whether or not it held a usable id.
        clear(id);
    }
    if (!found)
        fail("no zip handler");
}

BitLibrary::~BitLibrary()
{
    library_.unload();
}

sz::IInArchive* BitLibrary::createZipArchive() const
{
    void* object = nullptr;
    const sz::HRESULT hr = createObject_(&zipClassId_, &sz::IID_IInArchive, &object);
    if (hr != sz::HR_OK || !object)
        throw BitException("Cannot create the zip handler of the 7-Zip library");
    return static_cast<sz::IInArchive*>(object);
}

void BitLibrary::freeString(sz::BSTR text) const
{
    if (text)
        sysFreeString_(text);
}

QString BitLibrary::takeString(sz::PROPVARIANT& value) const
{
    QString out;
    if (value.vt == sz::VT_BSTR && value.bstrVal)
        out = QString::fromWCharArray(value.bstrVal);
    clear(value);
    return out;
}

void BitLibrary::clear(sz::PROPVARIANT& value) const
{
    if (value.vt == sz::VT_BSTR)
        freeString(value.bstrVal);
    value = sz::PROPVARIANT {};
}
