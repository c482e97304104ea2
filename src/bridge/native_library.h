#pragma once

#include <QString>

// The core library, opened once and kept open for the life of the process.
class NativeLibrary {
public:
    // The core's bare file name on this platform.
    static QString coreFileName();

    // Opens `fileName` from the program's own folder when it is there, else
    // by the system's search for a bare name, which never looks in the
    // current directory. Throws BridgeError(OPEN_LIBRARY) with the system's
    // reason when neither opens.
    static NativeLibrary open(const QString& fileName);

    void* symbol(const char* name) const;
    const QString& path() const { return path_; }

private:
    NativeLibrary(void* handle, QString path) :
        handle_(handle), path_(std::move(path)) { }
    void* handle_ = nullptr;
    QString path_;
};
