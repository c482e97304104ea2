#include "bridge_error.h"

BridgeError::BridgeError(QString code, QString message, QVariant details) :
    m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details))
{
    m_what = toString().toUtf8();
}

QString BridgeError::toString() const
{
    const QString details = m_details.isNull() ? QStringLiteral("null") : m_details.toString();
    return QStringLiteral("BridgeError(code: %1, message: %2, details: %3)").arg(m_code, m_message, details);
}

const char* BridgeError::what() const noexcept
{
    return m_what.constData();
}
