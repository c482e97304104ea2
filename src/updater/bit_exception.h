#pragma once

#include <QString>

#include <stdexcept>
#include <string>
#include <system_error>

// The one exception of the archive layer. Its text is the detail for the
// log; what the user reads follows from its kind and its system error.
class BitException : public std::runtime_error {
public:
    enum class Kind { Failed, // the library or a system call failed
                      Damaged, // the archive is no zip or is corrupt
                      Refused }; // the package holds what may not be installed
    explicit BitException(const std::string& message) :
        std::runtime_error(message) { }
    // Held in the local 8-bit encoding, as the archive library's own texts.
    explicit BitException(const char* message) :
        std::runtime_error(message) { }
    explicit BitException(const QString& message) :
        std::runtime_error(message.toLocal8Bit().toStdString()) { }
    BitException(const QString& message, Kind kind, std::error_code code = {}) :
        std::runtime_error(message.toLocal8Bit().toStdString()), kind_(kind), code_(code) { }

    Kind kind() const { return kind_; }
    // The system's error behind a failed write or read; none otherwise.
    std::error_code code() const { return code_; }

private:
    Kind kind_ = Kind::Failed;
    std::error_code code_;
};
