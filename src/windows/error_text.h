#pragma once

#include <QString>

#include <exception>

// The text of a caught error, for the debug lines of code that catches
// whatever a window or core call threw.
inline QString errorText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
