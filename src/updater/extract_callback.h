#pragma once

#include "com_object.h"
#include "extracted_contents.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <system_error>

class OutFileStream;

// Receives the items the library extracts and writes each into the target
// planned for its index; the library never chooses a path itself.
class ExtractCallback final : public ComObject<sz::IArchiveExtractCallback> {
public:
    struct Target {
        QString path; // absolute, already checked to lie inside the output folder
        QString relative; // the same, relative to the output folder
        bool isDir = false;
        std::uint32_t unixMode = 0;
    };
    using ProgressCallback = std::function<bool(std::uint64_t)>;
    using TotalCallback = std::function<void(std::uint64_t)>;
    using FileCallback = std::function<void(const QString&)>;

    ExtractCallback(const QString& outFolder, QHash<std::uint32_t, Target> plan, ProgressCallback progress,
                    TotalCallback total, FileCallback file);

    // Closes a file the library left open after an abort, keeping its error.
    void finish() { closeCurrent(); }
    // First failure seen while extracting, empty when none, and the
    // system's error behind it.
    QString errorString() const { return error_; }
    std::error_code errorCode() const { return code_; }
    // Whether the first failure was the archive's data (a checksum, a cut).
    bool damaged() const { return damaged_; }
    // Every file and folder item written so far.
    ExtractedContents contents() const;

    sz::HRESULT SZ_CALL QueryInterface(const sz::GUID& iid, void** object) override;
    sz::HRESULT SZ_CALL SetTotal(std::uint64_t total) override;
    sz::HRESULT SZ_CALL SetCompleted(const std::uint64_t* completed) override;
    sz::HRESULT SZ_CALL GetStream(std::uint32_t index, sz::ISequentialOutStream** stream, std::int32_t askMode) override;
    sz::HRESULT SZ_CALL PrepareOperation(std::int32_t askMode) override;
    sz::HRESULT SZ_CALL SetOperationResult(std::int32_t result) override;

private:
    ~ExtractCallback();
    void destroy() override { delete this; }
    void closeCurrent();
    void fail(const QString& message, std::error_code code = {}, bool damaged = false);
    bool makeFolder(const QString& path, std::error_code* code);

    QString outFolder_;
    QHash<std::uint32_t, Target> plan_;
    ProgressCallback progress_;
    TotalCallback total_;
    FileCallback file_;
    OutFileStream* current_ = nullptr;
    QString currentPath_;
    ExtractedContents::File currentFile_;
    QMap<QString, ExtractedContents::File> written_; // a later item of the same name wins
    QStringList folderItems_;
    QSet<QString> madeFolders_; // made or known to exist: no second probe
    QString error_;
    std::error_code code_;
    bool damaged_ = false;
};
