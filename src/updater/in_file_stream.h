/*
 * Wraps a read-only QFile as the library's IInStream. destroy() deletes the object itself, so
 * instances must be created with new.
 */
#pragma once

#include "com_object.h"

#include <QFile>
#include <QString>

// Read access to the archive file for the library.
class InFileStream final : public ComObject<sz::IInStream> {
public:
    explicit InFileStream(const QString& path);
    // Checked after construction, because the constructor does not fail on a missing file.
    bool isOpen() const { return file_.isOpen(); }
    QString errorString() const { return file_.errorString(); }

    sz::HRESULT SZ_CALL QueryInterface(const sz::GUID& iid, void** object) override;
    sz::HRESULT SZ_CALL Read(void* data, std::uint32_t size, std::uint32_t* processed) override;
    sz::HRESULT SZ_CALL Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) override;

private:
    void destroy() override { delete this; }
    QFile file_;
};
