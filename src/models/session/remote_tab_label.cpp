/*
 * Builds a remote tab's icon path and tooltip text from the secure and direct markers the caller
 * passes.
 */
#include "remote_tab_label.h"

QString RemoteTabLabel::iconAsset(const QString& secure, const QString& direct)
{
    return QStringLiteral("assets/") + secure + direct + QStringLiteral(".svg");
}

QString RemoteTabLabel::tooltip(const QString& secure, const QString& direct, const QString& fingerprint,
                                const Translate& translate)
{
    // Only exactly "secure" and "_relay" count; any other value reads as unencrypted or direct.
    const bool isSecure = secure == QLatin1String("secure");
    const bool relayed = direct == QLatin1String("_relay");
    QString key;
    if (isSecure)
        key = relayed ? QStringLiteral("Relayed and encrypted connection") : QStringLiteral("Direct and encrypted connection");
    else
        key = relayed ? QStringLiteral("Relayed and unencrypted connection") : QStringLiteral("Direct and unencrypted connection");
    QString shown = fingerprint.isEmpty() ? QStringLiteral("N/A") : fingerprint;
    // For example, a 64-character fingerprint becomes 39 characters, a newline, then the remaining
    // 25.
    if (shown.size() > 40)
        shown = shown.left(39) + QLatin1Char('\n') + shown.mid(39);
    return translate(key) + QLatin1Char('\n') + translate(QStringLiteral("Fingerprint")) + QStringLiteral(":\n") + shown;
}
