#pragma once

#include <QString>

#include <stdexcept>

// A failed account request: a missing registry value, a network failure,
// an answer that is not the envelope. The text is meant for the user and
// never holds the address, a header or the token.
class AccountApiError : public std::runtime_error {
public:
    explicit AccountApiError(const QString& text, int status = 0) :
        std::runtime_error(text.toStdString()), text_(text), status_(status) { }
    const QString& text() const { return text_; }
    // The HTTP status of an answer refused for it; 0 for any other failure.
    int status() const { return status_; }

private:
    QString text_;
    int status_ = 0;
};
