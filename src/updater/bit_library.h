#pragma once

#include "seven_zip_abi.h"

#include <QLibrary>
#include <QString>

// The archive library, loaded at run time from a given file. Loading checks
// that it is the library this code is written against (its exports, its
// object layout and its zip handler) and throws BitException when not; the
// library is unloaded with this object.
class BitLibrary {
public:
    explicit BitLibrary(const QString& path);
    ~BitLibrary();
    BitLibrary(const BitLibrary&) = delete;
    BitLibrary& operator=(const BitLibrary&) = delete;

    // File name of the library on this platform ("7z.dll" or "7z.so").
    static QString fileName();

    sz::IInArchive* createZipArchive() const;
    void freeString(sz::BSTR text) const;
    QString takeString(sz::PROPVARIANT& value) const; // frees a BSTR value
    void clear(sz::PROPVARIANT& value) const;

private:
    QLibrary library_;
    sz::CreateObjectFn createObject_ = nullptr;
    sz::SysFreeStringFn sysFreeString_ = nullptr;
    sz::GUID zipClassId_ {};
};
