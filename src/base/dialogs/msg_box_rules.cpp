/*
 * Holds the rules of a message box: its buttons and their order, the alert image of its type, how
 * its text is translated, its identifying tag, and which jump links may open. Most decisions test
 * the type by substring. So one type such as "x-nook-hasclose" can match several rules at once.
 */
#include "msg_box_rules.h"

#include <QStringList>
#include <QUrl>

MsgBoxLayout msgBoxLayout(const QString& type, const QString& title, const QString& link,
                          std::optional<bool> hasCancel, bool hasReconnect)
{
    MsgBoxLayout out;
    // Each button goes in front of those before it.
    auto front = [&](MsgBoxButton b) { out.buttons.prepend(b); };
    // Types "connecting" and "success", and any type containing "nook", get no OK, and Enter
    // submits nothing.
    if (type != QLatin1String("connecting") && type != QLatin1String("success") && !type.contains(QLatin1String("nook"))) {
        front(MsgBoxButton::OK);
        out.submitOnEnter = true;
    }
    // A given hasCancel wins over the type. Otherwise types containing "error" or "nocancel", and
    // "restarting" exactly, get no Cancel.
    const bool cancel = hasCancel.has_value()
        ? *hasCancel
        : (!type.contains(QLatin1String("error")) && !type.contains(QLatin1String("nocancel"))
           && type != QLatin1String("restarting"));
    if (cancel) {
        front(MsgBoxButton::Cancel);
        out.cancelOnEscape = true;
    }
    if (type.contains(QLatin1String("hasclose")))
        front(MsgBoxButton::Close);
    // Reconnect needs both a handed-in action and exactly the title "Connection Error".
    if (hasReconnect && title == QLatin1String("Connection Error"))
        front(MsgBoxButton::Reconnect);
    if (!link.isEmpty())
        front(MsgBoxButton::JumpLink);
    return out;
}

QString msgboxIconPath(const QString& type)
{
    static const QStringList withIcon = {"re-input-password", "wait-uac", "wait-remote-accept-nook",
                                         "on-uac", "on-foreground-elevated", "info"};
    // An icon shows for types containing "error" or "success" and for the listed exact types.
    const bool shown = type.contains(QLatin1String("error")) || type.contains(QLatin1String("success"))
        || withIcon.contains(type);
    if (!shown)
        return {};
    // "success" is tested before "error", so a type containing both gets alert_v.
    if (type.contains(QLatin1String("success")))
        return QStringLiteral("assets/alert_v.png");
    if (type.contains(QLatin1String("error")) || type == QLatin1String("re-input-password"))
        return QStringLiteral("assets/alert_x.png");
    return QStringLiteral("assets/alert_icon.png");
}

QString msgboxTranslateText(const QString& text, const Translate& translate)
{
    const QString sep = QStringLiteral(": ");
    // A "Failed" text with ": " is translated piece by piece: "Failed to connect: timeout" gives
    // translate("Failed to connect") + ": " + translate("timeout").
    if (text.startsWith(QLatin1String("Failed")) && text.contains(sep)) {
        QStringList parts = text.split(sep);
        for (auto& p : parts)
            p = translate(p);
        return parts.join(sep);
    }
    const QStringList words = text.split(QLatin1Char(' '));
    // A first word ending in "_tip" is its own key, and the rest after the space is translated as
    // one text: "login_tip please wait" gives translate("login_tip") + " " + translate("please
    // wait").
    if (words.size() >= 2 && words.first().endsWith(QLatin1String("_tip"))) {
        const QString first = words.first();
        return translate(first) + QLatin1Char(' ') + translate(text.mid(first.size() + 1));
    }
    return translate(text);
}

QString msgBoxTag(const QString& sessionId, const QString& type, const QString& title, const QString& text,
                  const QString& link)
{
    // The parts are joined as they are, so an empty link leaves a trailing "-", as in
    // "s1-error-Title-Text-".
    return QStringList {sessionId, type, title, text, link}.join(QLatin1Char('-'));
}

bool isOpenableJumpLink(const QString& link)
{
    // "starts with http" would also let "httpfoo:" through; open only real
    // web addresses.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}
