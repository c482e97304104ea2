#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// The one exception of the archive layer; its text is shown to the user.
class BitException : public std::runtime_error {
public:
    explicit BitException(const std::string& message) :
        std::runtime_error(message) { }
    // Held in the local 8-bit encoding, as the archive library's own texts.
    explicit BitException(const char* message) :
        std::runtime_error(message) { }
    explicit BitException(const QString& message) :
        std::runtime_error(message.toLocal8Bit().toStdString()) { }
};
