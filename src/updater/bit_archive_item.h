#pragma once

#include <QString>

#include <cstdint>

// One entry of an archive as the library lists it.
struct BitArchiveItem {
    std::uint32_t index = 0;
    QString path; // path inside the archive, as stored
    bool isDir = false;
    bool isSymLink = false;
    bool isEncrypted = false;
    std::uint64_t size = 0;
    std::uint32_t unixMode = 0; // 0 when the archive carries none
};
