/*
 * Provides the locale list, text translation through the core, the mapping between boolean
 * settings and their stored option strings, and classification of Windows build numbers.
 */
#include "translation_and_options.h"

#include "platform_ffi.h"

#include <array>
#include <exception>

QStringList supportedLocales()
{
    return {QStringLiteral("en-US"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("zh-SG"),
            QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("ja"),
            QStringLiteral("cs"), QStringLiteral("pl"), QStringLiteral("ko"), QStringLiteral("hu"),
            QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("sk"), QStringLiteral("id"),
            QStringLiteral("da"), QStringLiteral("eo"), QStringLiteral("tr"), QStringLiteral("vi"),
            QStringLiteral("kz"), QStringLiteral("es")};
}

QString translate(const QString& text)
{
    static const QString sep = QStringLiteral(": ");
    // A text such as "Failed to X: Y" is split at each ": ", and each part is translated on its
    // own and rejoined.
    if (text.startsWith(QLatin1String("Failed to")) && text.contains(sep)) {
        QStringList parts = text.split(sep);
        for (QString& p : parts)
            p = translate(p);
        return parts.join(sep);
    }
    try {
        return PlatformFFI::localeText(text);
    } catch (const std::exception&) {
        return text; // no core to ask: the key is the text
    }
}

namespace {

bool isYesFamily(const QString& key)
{
    // Options in this family are off by default: only a stored "Y" reads as true.
    return key.startsWith(QLatin1String("allow-")) || key == QLatin1String("stop-service")
        || key == QLatin1String("direct-server") || key == QLatin1String("stop-rendezvous-service")
        || key == QLatin1String("force-always-relay");
}

} // namespace

QString bool2option(const QString& key, bool value)
{
    // Options starting with "enable-" are on by default: true is stored as an empty text and false
    // as "N", so only "N" reads as false.
    if (key.startsWith(QLatin1String("enable-")))
        return value ? QString() : QStringLiteral("N");
    if (isYesFamily(key))
        return value ? QStringLiteral("Y") : QString();
    // Other keys store both values explicitly, and anything but "N", including an empty value,
    // reads as true.
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

bool option2bool(const QString& key, const QString& value)
{
    if (key.startsWith(QLatin1String("enable-")))
        return value != QLatin1String("N");
    if (isYesFamily(key))
        return value == QLatin1String("Y");
    return value != QLatin1String("N");
}

WindowsTarget windowsTargetFromBuild(int b)
{
    // Thresholds are checked from the newest down. For example, 7601 gives w7, 9200 gives w8, and
    // anything below 6002, including 0, gives xp.
    if (b >= 22000)
        return WindowsTarget::w11;
    if (b >= 10240)
        return WindowsTarget::w10;
    if (b >= 9600)
        return WindowsTarget::w8_1;
    if (b >= 9200)
        return WindowsTarget::w8;
    if (b >= 7601)
        return WindowsTarget::w7;
    if (b >= 6002)
        return WindowsTarget::vista;
    return WindowsTarget::xp;
}

QString windowsTargetName(WindowsTarget t)
{
    static const std::array<const char*, 7> names {"xp", "vista", "w7", "w8", "w8_1", "w10", "w11"};
    // Names are looked up by the enum's underlying value, so their order must follow the enum's.
    return QStringLiteral("WindowsTarget.") + QLatin1String(names[static_cast<size_t>(t)]);
}

bool useCompatibleUiModeFor(int buildNumber)
{
    // The list of compatible generations holds Windows 7 alone. Off Windows
    // the number is 0 and the mode stays off.
    return buildNumber > 0 && windowsTargetFromBuild(buildNumber) == WindowsTarget::w7;
}
