#pragma once

#include <QString>
#include <QVariant>
#include <exception>

// What a failed core operation raises: the core's own code, message and
// details, or one of the binding's codes below.
class BridgeError : public std::exception {
public:
    // A synchronous operation whose core side reported a failure.
    static constexpr const char* kExecuteSync = "EXECUTE_SYNC";
    // A synchronous operation whose call or return value broke.
    static constexpr const char* kExecuteSyncAbort = "EXECUTE_SYNC_ABORT";
    // A reply or stream item whose value is not of the operation's type.
    static constexpr const char* kTypeError = "TYPE_ERROR";
    // A single-reply call answered with the end-of-stream message.
    static constexpr const char* kCloseStream = "CLOSE_STREAM";
    // A reply with an action the binding does not know.
    static constexpr const char* kUnsupportedMessage = "UNSUPPORTED_MESSAGE";
    // An export that the core library does not have.
    static constexpr const char* kMissingExport = "MISSING_EXPORT";
    // The binding is used before it was created, or created twice.
    static constexpr const char* kNotInitialized = "NOT_INITIALIZED";
    static constexpr const char* kAlreadyInitialized = "ALREADY_INITIALIZED";
    // An argument that no list of the core can carry, such as a text of
    // more than INT32_MAX bytes; refused before the export is called.
    static constexpr const char* kInvalidArgument = "INVALID_ARGUMENT";
    // The core's allocator gave no memory for an argument.
    static constexpr const char* kAllocationFailed = "ALLOCATION_FAILED";
    // The core library could not be opened.
    static constexpr const char* kOpenLibrary = "OPEN_LIBRARY";

    BridgeError(QString code, QString message, QVariant details = {});

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const QVariant& details() const { return details_; }

    // "BridgeError(code: ..., message: ..., details: ...)"
    QString toString() const;
    const char* what() const noexcept override;

private:
    QString code_;
    QString message_;
    QVariant details_;
    QByteArray what_;
};
