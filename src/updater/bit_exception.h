#pragma once

#include <stdexcept>
#include <string>

// The one exception of the archive layer; its text is shown to the user.
class BitException : public std::runtime_error
{
public:
    explicit BitException(const std::string &message) : std::runtime_error(message) {}
};
