/*
 * Loads the core's shared library and looks up its symbols. open prefers a file of that name
 * beside the program, located through programDir, and otherwise falls back to the platform
 * loader's own search. It wraps the handle with the path it used. A failed load is thrown as a
 * BridgeError, while symbol returns null for a missing name.
 */
#include "native_library.h"

#include "bridge_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

QString NativeLibrary::coreFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("libtessaro.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libtessaro.dylib");
#else
    return QStringLiteral("libtessaro.so");
#endif
}

namespace {

QString programDir()
{
    // Without the application object, the folder is known only through the kernel link on
    // non-Windows systems; on Windows it stays empty.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifndef Q_OS_WIN
    // Without an application object the program's folder comes from the
    // kernel's link to the executable.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (exe.exists())
        return QFileInfo(exe.canonicalFilePath()).absolutePath();
#endif
    // An empty folder makes open skip the local file and leave the search to the loader.
    return {};
}

} // namespace

NativeLibrary NativeLibrary::open(const QString& fileName)
{
    const QString dir = programDir();
    const QString local = dir.isEmpty() ? QString() : QDir(dir).absoluteFilePath(fileName);
    const bool haveLocal = !local.isEmpty() && QFileInfo::exists(local);
#ifdef Q_OS_WIN
    HMODULE handle = nullptr;
    // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for the library's own
    // dependencies in that path's folder. A bare name is searched for only in the application
    // folder and the default folders, which leave out the current directory and PATH.
    if (haveLocal)
        handle = LoadLibraryExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(local).utf16()), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH);
    else
        handle = LoadLibraryExW(reinterpret_cast<LPCWSTR>(fileName.utf16()), nullptr,
                                LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!handle) {
        throw BridgeError(QString::fromLatin1(BridgeError::kOpenLibrary),
                          QStringLiteral("Failed to load dynamic library '%1': error %2")
                              .arg(fileName)
                              .arg(GetLastError()));
    }
    return NativeLibrary(handle, haveLocal ? local : fileName);
#else
    // A name without a slash makes dlopen search the system's library
    // folders only, never the current directory.
    const QByteArray path = haveLocal ? QFile::encodeName(local) : QFile::encodeName(fileName);
    // RTLD_NOW resolves every symbol at load, so an unresolved import fails here rather than at
    // its first call; RTLD_LOCAL keeps the core's symbols from resolving those of libraries loaded
    // later.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw BridgeError(QString::fromLatin1(BridgeError::kOpenLibrary),
                          QStringLiteral("Failed to load dynamic library '%1': %2")
                              .arg(fileName, QString::fromLocal8Bit(reason ? reason : "unknown error")));
    }
    return NativeLibrary(handle, haveLocal ? local : fileName);
#endif
}

void* NativeLibrary::symbol(const char* name) const
{
#ifdef Q_OS_WIN
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}
