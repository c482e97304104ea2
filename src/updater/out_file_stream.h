#pragma once

#include "com_object.h"

#include <QByteArray>
#include <QString>

#include <system_error>

// Writes one extracted item into a newly created file.
class OutFileStream final : public ComObject<sz::ISequentialOutStream> {
public:
    OutFileStream(int fd, const QString& path);

    sz::HRESULT SZ_CALL QueryInterface(const sz::GUID& iid, void** object) override;
    sz::HRESULT SZ_CALL Write(const void* data, std::uint32_t size, std::uint32_t* processed) override;

    // Closes the file; false (with the reason and the system's error) when
    // a write or the close failed.
    bool close(QString* error, std::error_code* code = nullptr);
    // The first bytes written, up to ExtractedContents::kHeadSize.
    QByteArray head() const { return head_; }

private:
    ~OutFileStream();
    void destroy() override { delete this; }
    int fd_;
    QString path_;
    int writeErrno_ = 0;
    QByteArray head_;
};
