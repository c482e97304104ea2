#pragma once

#include <QString>

#include <stdexcept>

// A failed account request: a missing registry value, a network failure,
// an answer that is not the envelope. The text is meant for the user and
// never holds the address, a header or the token.
class AccountApiError : public std::runtime_error {
public:
    explicit AccountApiError(const QString& text) :
        std::runtime_error(text.toStdString()), text_(text) { }
    const QString& text() const { return text_; }

private:
    QString text_;
};
