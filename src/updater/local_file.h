#pragma once

#include <QString>

#include <cstdio>
#include <memory>

// A local file for a transfer, opened by its path in the platform's
// file-name encoding. A write buffer of its own makes a large download cost
// a few hundred writes instead of two per received chunk (glibc ignores the
// size given to setvbuf without a buffer).
class LocalFile {
public:
    LocalFile(const QString& path, const char* mode, std::size_t writeBuffer = 0);
    ~LocalFile();
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    // The system's error number of an open that failed; 0 after one that
    // did not.
    int openError() const { return openError_; }
    FILE* get() const { return file_; }
    long long length();
    // Flushes and closes; false when anything written did not reach the file.
    bool close();
    // The system's error number of the close that failed; 0 before.
    int closeError() const { return closeError_; }

private:
    FILE* file_ = nullptr;
    int openError_ = 0;
    int closeError_ = 0;
    std::unique_ptr<char[]> buffer_;
};
