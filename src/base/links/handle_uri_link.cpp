/*
 * Turns an incoming link into argument form and acts on the parsed outcome. The link may come as
 * launch arguments, a parsed URL or a raw string. A request reaches the target on a later event
 * loop turn, and the link's kind picks the target method; a refusal with a user message is
 * deferred the same way. The deferred calls hold only a weak pointer, so a target gone by then is
 * skipped.
 */
#include "handle_uri_link.h"

#include <QDebug>
#include <QTimer>

#include "url_link_args.h"

namespace {

std::optional<RawLink> parseLink(const QString& text)
{
    return parseRawLink(text);
}

} // namespace

bool handleUriLinkWith(const std::shared_ptr<UniLinkTarget>& target, const UriLinkInput& input)
{
    std::optional<QStringList> args;
    if (input.cmdArgs) {
        const QStringList& list = *input.cmdArgs;
        std::optional<RawLink> link;
        if (!list.isEmpty() && list.first().startsWith(QLatin1String("brisko://"), Qt::CaseInsensitive))
            link = parseLink(list.first());
        args = link ? urlLinkToCmdArgs(*link) : std::optional<QStringList>(list);
    } else if (input.uri) {
        args = urlLinkToCmdArgs(*input.uri);
    } else if (input.uriString) {
        if (auto link = parseLink(*input.uriString))
            args = urlLinkToCmdArgs(*link);
    }
    // Nothing usable, such as empty input or a raw string that does not parse, is reported as not
    // handled.
    if (!args)
        return false;

    const LinkArgsParse parsed = parseLinkArgs(*args);
    switch (parsed.outcome) {
    case LinkArgsParse::Outcome::showMain:
        // showMain counts as handled even when there is no target to bring forward.
        if (target)
            target->windowOnTop();
        return true;
    case LinkArgsParse::Outcome::none:
        return false;
    case LinkArgsParse::Outcome::refused:
        qDebug().noquote() << "Refused link: " + parsed.reason;
        if (!parsed.userMessage.isEmpty()) {
            // Told on a later turn, as a request would run: the caller
            // shows the main window first.
            std::weak_ptr<UniLinkTarget> weak = target;
            QTimer::singleShot(0, [weak, message = parsed.userMessage] {
                if (auto t = weak.lock())
                    t->refused(message);
            });
        }
        return false;
    case LinkArgsParse::Outcome::request:
        break;
    }
    // The request is copied so the deferred lambda owns it after parsed goes out of scope.
    const SessionLinkRequest r = parsed.request;
    std::weak_ptr<UniLinkTarget> weak = target;
    // The caller finishes its own step (the main window hides) first.
    QTimer::singleShot(0, [weak, r] {
        auto t = weak.lock();
        if (!t)
            return;
        switch (r.kind) {
        case UriLinkType::remoteDesktop:
            t->newRemoteDesktop(r.peerId, r.forceRelay, r.password, r.switchUuid);
            break;
        case UriLinkType::fileTransfer:
            t->newFileTransfer(r.peerId, r.forceRelay, r.password);
            break;
        case UriLinkType::portForward:
            // Port forward and RDP share one target method; the isRDP flag tells them apart.
            t->newPortForward(r.peerId, false, r.forceRelay, r.password);
            break;
        case UriLinkType::rdp:
            t->newPortForward(r.peerId, true, r.forceRelay, r.password);
            break;
        }
    });
    return true;
}
