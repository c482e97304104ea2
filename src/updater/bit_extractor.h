#pragma once

#include "bit_archive_reader.h"

#include <QString>

#include <functional>
#include <vector>

// Extracts chosen items of a zip archive into a folder, keeping the
// archive's folder structure. Every item's path is checked before anything is
// written; links are refused. Failures throw BitException.
class BitExtractor {
public:
    enum class OverwriteMode { None,
                               Skip,
                               Overwrite };

    explicit BitExtractor(const BitLibrary& library);

    void setProgressCallback(ExtractCallback::ProgressCallback callback) { progress_ = std::move(callback); }
    void setTotalCallback(ExtractCallback::TotalCallback callback) { total_ = std::move(callback); }
    void setFileCallback(ExtractCallback::FileCallback callback) { file_ = std::move(callback); }
    void setOverwriteMode(OverwriteMode mode) { overwrite_ = mode; }

    // Returns what was written into outFolder.
    ExtractedContents extract(BitArchiveReader& archive, const std::vector<std::uint32_t>& indices,
                              const QString& outFolder);

private:
    const BitLibrary& library_;
    ExtractCallback::ProgressCallback progress_;
    ExtractCallback::TotalCallback total_;
    ExtractCallback::FileCallback file_;
    OverwriteMode overwrite_ = OverwriteMode::None;
};
