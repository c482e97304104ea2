/*
 * Builds the readable text once, at construction, so what() can return a pointer that stays valid
 * as long as the error lives.
 */
#include "bridge_error.h"

BridgeError::BridgeError(QString code, QString message, QVariant details) :
    code_(std::move(code)), message_(std::move(message)), details_(std::move(details))
{
    what_ = toString().toUtf8();
}

QString BridgeError::toString() const
{
    const QString details = details_.isNull() ? QStringLiteral("null") : details_.toString();
    return QStringLiteral("BridgeError(code: %1, message: %2, details: %3)").arg(code_, message_, details);
}

const char* BridgeError::what() const noexcept
{
    return what_.constData();
}
