/*
 * For a BridgeError, prefers the core's trimmed message, then its code. Other exceptions give
 * their what() text, and an empty reason leaves only what, with no dangling colon.
 */
#include "transfer_failure_text.h"

#include "bridge_error.h"

QString transferFailureReason(const std::exception& e)
{
    if (const auto* b = dynamic_cast<const BridgeError*>(&e)) {
        const QString message = b->message().trimmed();
        return message.isEmpty() ? b->code() : message;
    }
    return QString::fromUtf8(e.what());
}

QString transferFailureText(const QString& what, const std::exception& e)
{
    const QString reason = transferFailureReason(e);
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}
