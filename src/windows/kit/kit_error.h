#pragma once

#include <QString>

#include <stdexcept>

// What a failed kit operation raises: the peer window has gone, the call
// reached no handler, or the native side refused it (NOT_ALLOWED: the
// calling window may not ask for this).
class KitError : public std::runtime_error {
public:
    KitError(QString code, QString message) :
        std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(std::move(code)), message_(std::move(message))
    {
    }

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

    static constexpr const char* kWindowGone = "WINDOW_GONE";
    static constexpr const char* kNoHandler = "NO_HANDLER";
    static constexpr const char* kNoService = "NO_SERVICE";
    static constexpr const char* kBadArguments = "BAD_ARGUMENTS";
    static constexpr const char* kHandlerFailed = "HANDLER_FAILED";
    static constexpr const char* kNotAllowed = "NOT_ALLOWED";

private:
    QString code_;
    QString message_;
};
