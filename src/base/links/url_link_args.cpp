/*
 * Turns links of the program's scheme and launch arguments into session requests, and removes
 * passwords from text before it is printed. Link text goes through parseRawLink, then
 * urlLinkToCmdArgs maps its authority and path to options such as --connect with a peer id.
 * parseLinkArgs reads those options back into a SessionLinkRequest and checks the id with
 * peerIdProblem and then peerIdRefusalText. redactedLink and redactedArgs work on raw text, apart
 * from the parser, so they strip passwords even from links it rejects.
 */
#include "url_link_args.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// Counted in UTF-16 units, as QString::size() counts them.
constexpr int kMaxPeerIdLength = 100;

const QStringList& sessionAuthorities()
{
    // These authorities take the peer id from the path; any other authority of three or more
    // characters is taken as the peer id itself.
    static const QStringList a = {"connect", "play", "file-transfer", "port-forward", "rdp"};
    return a;
}

} // namespace

std::optional<RawLink> parseRawLink(const QString& text)
{
    // Split by hand: the generic URI parser would turn a numeric authority
    // (a peer id) into an IPv4 address.
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(//([^/?#]*))?([^?#]*)(\\?([^#]*))?(#.*)?$"));
    // Whitespace or a control character anywhere rejects the text before the pattern is tried.
    for (QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return std::nullopt;
    // Each '%' must be followed by two hex digits, so "%4" at the end or "%zz" is rejected and
    // fromPercentEncoding below never meets a broken escape.
    for (int i = text.indexOf(QLatin1Char('%')); i >= 0; i = text.indexOf(QLatin1Char('%'), i + 1)) {
        auto hex = [&](int k) { return k < text.size() && isxdigit(text[k].toLatin1()); };
        if (!hex(i + 1) || !hex(i + 2))
            return std::nullopt;
    }
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    RawLink link;
    link.scheme = m.captured(1).toLower();
    link.authority = QUrl::fromPercentEncoding(m.captured(3).toUtf8());
    link.path = QUrl::fromPercentEncoding(m.captured(4).toUtf8());
    // Group 5 includes the '?', so a bare "?" with an empty query still counts as a query.
    link.hasQuery = m.capturedLength(5) > 0;
    link.query = m.captured(6);
    return link;
}

bool isProgramLink(const QString& text)
{
    return text.startsWith(QLatin1String("brisko:"), Qt::CaseInsensitive);
}

bool argsCarryLink(const QStringList& args)
{
    static const QStringList options = {"--connect", "--play", "--file-transfer", "--port-forward", "--rdp"};
    // A link counts only as the first argument; session options count anywhere.
    if (!args.isEmpty() && isProgramLink(args.first()))
        return true;
    for (const QString& a : args)
        if (options.contains(a))
            return true;
    return false;
}

QStringList handOverArgs(const QStringList& args)
{
    // Arguments without a link are dropped entirely, so a plain second start only brings the
    // window forward.
    return argsCarryLink(args) ? args : QStringList {};
}

std::optional<QStringList> urlLinkToCmdArgs(const RawLink& uri)
{
    const QString& authority = uri.authority;
    const QString& path = uri.path;
    const QString keyword = authority.toLower();
    QStringList args;
    static const QRegularExpression onlySlashes(QStringLiteral("^/*$"));
    // With no authority and a path of only slashes (or an empty path), the result is an empty
    // list, which brings the main window forward.
    if (authority.isEmpty() && onlySlashes.match(path).hasMatch())
        return QStringList {};
    // There are three shapes. "connection/new/ID" gives --connect ID, since mid(5) drops "/new/".
    // A session authority with a longer path gives "--" plus the authority, followed by the path
    // after its first character: "play/123" gives --play 123. Any other authority of at least
    // three characters, with a path of at most one character, is the id itself: "//123456" gives
    // --connect 123456. The authority is matched without regard to case.
    if (keyword == QLatin1String("connection") && path.startsWith(QLatin1String("/new/")))
        args = QStringList {QStringLiteral("--connect"), path.mid(5)};
    else if (sessionAuthorities().contains(keyword) && path.size() > 1)
        args = QStringList {QStringLiteral("--") + keyword, path.mid(1)};
    else if (!sessionAuthorities().contains(keyword) && authority.size() >= 3 && path.size() <= 1)
        args = QStringList {QStringLiteral("--connect"), authority};
    else
        return std::nullopt;

    // Query options follow the peer id in a fixed order: password, switch_uuid, relay. For relay
    // only the key matters; any value counts.
    QUrlQuery query;
    query.setQuery(uri.query);
    if (query.hasQueryItem(QStringLiteral("password")))
        args << QStringLiteral("--password") << query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("switch_uuid")))
        args << QStringLiteral("--switch_uuid")
             << query.queryItemValue(QStringLiteral("switch_uuid"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("relay")))
        args << QStringLiteral("--relay");
    return args;
}

std::optional<QStringList> urlLinkToCmdArgs(const QString& link)
{
    const auto raw = parseRawLink(link);
    if (!raw)
        return std::nullopt;
    return urlLinkToCmdArgs(*raw);
}

std::optional<QStringList> urlLinkToCmdArgs(const QUrl& uri)
{
    return urlLinkToCmdArgs(uri.toString(QUrl::FullyEncoded));
}

QString peerIdProblem(const QString& peerId)
{
    // The checks run in order and the first failure wins.
    if (peerId.isEmpty())
        return QStringLiteral("the peer id is empty");
    // Whatever later takes the id, it must never read it as an option.
    if (peerId.startsWith(QLatin1Char('-')))
        return QStringLiteral("the peer id starts with \"-\"");
    // Line and paragraph separators are listed apart because they belong to neither the
    // Other_Control nor the Other_Format category.
    for (QChar c : peerId)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("the peer id holds control characters");
    if (peerId.size() > kMaxPeerIdLength)
        return QStringLiteral("the peer id is too long (%1 characters)").arg(peerId.size());
    return {};
}

QString peerIdRefusalText(const QString& peerId)
{
    // Only a comma is checked here, and the returned text is shown to the user as it stands.
    if (peerId.contains(QLatin1Char(',')))
        return QStringLiteral("设备码不能包含逗号");
    return {};
}

LinkArgsParse parseLinkArgs(const QStringList& args)
{
    LinkArgsParse out;
    if (args.isEmpty()) {
        out.outcome = LinkArgsParse::Outcome::showMain;
        return out;
    }
    // The last session option wins: a later one replaces both the kind and the peer id.
    std::optional<UriLinkType> kind;
    std::optional<QString> peerId;
    SessionLinkRequest& r = out.request;
    auto refuse = [&](const QString& why) {
        out.outcome = LinkArgsParse::Outcome::refused;
        out.reason = why;
        return out;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        std::optional<UriLinkType> k;
        if (a == QLatin1String("--connect") || a == QLatin1String("--play"))
            k = UriLinkType::remoteDesktop;
        else if (a == QLatin1String("--file-transfer"))
            k = UriLinkType::fileTransfer;
        else if (a == QLatin1String("--port-forward"))
            k = UriLinkType::portForward;
        else if (a == QLatin1String("--rdp"))
            k = UriLinkType::rdp;
        // Each of these takes the next argument whatever it is. So "--connect --relay" takes
        // "--relay" as the peer id, which peerIdProblem then refuses for its leading '-'.
        const bool takesValue = k || a == QLatin1String("--password") || a == QLatin1String("--switch_uuid");
        if (takesValue && i + 1 >= args.size())
            return refuse(a + QStringLiteral(" has no value"));
        if (k) {
            kind = k;
            peerId = args[++i];
        } else if (a == QLatin1String("--password")) {
            r.password = args[++i];
        } else if (a == QLatin1String("--switch_uuid")) {
            r.switchUuid = args[++i];
        } else if (a == QLatin1String("--relay")) {
            r.forceRelay = true;
        }
    }
    // Password, uuid or relay without a session option leave the outcome at none, although the
    // request fields were filled.
    if (!kind || !peerId)
        return out; // none
    const QString problem = peerIdProblem(*peerId);
    if (!problem.isEmpty())
        return refuse(problem);
    const QString told = peerIdRefusalText(*peerId);
    // The reason stays generic and leaves the id out, while userMessage carries the text for the
    // user. The copy that refuse returns is discarded, because out itself is already marked
    // refused.
    if (!told.isEmpty()) {
        refuse(QStringLiteral("the peer id holds a comma"));
        out.userMessage = told;
        return out;
    }
    r.kind = *kind;
    r.peerId = *peerId;
    out.outcome = LinkArgsParse::Outcome::request;
    return out;
}

QString redactedLink(const QString& link)
{
    // Works on the raw text, so that even a link that does not parse, or one
    // whose key is percent-encoded, loses its password. The key is matched
    // regardless of case: a superset of what the parser takes costs nothing.
    const int q = link.indexOf(QLatin1Char('?'));
    if (q < 0)
        return link;
    // The fragment is kept as it stands; only the part between '?' and '#' is rewritten.
    int end = link.indexOf(QLatin1Char('#'), q);
    if (end < 0)
        end = link.size();
    QStringList items = link.mid(q + 1, end - q - 1).split(QLatin1Char('&'));
    for (QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        // An item without '=' is all key. For example, "%70assword=x" decodes to "password" and
        // becomes "%70assword=", keeping the key as it was written.
        const QString key = QUrl::fromPercentEncoding(item.left(eq < 0 ? item.size() : eq).toUtf8());
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            item = item.left(eq < 0 ? item.size() : eq) + QLatin1Char('=');
    }
    // Items are joined back in their order, so everything except the password values comes out
    // unchanged.
    return link.left(q + 1) + items.join(QLatin1Char('&')) + link.mid(end);
}

namespace {

// Any scheme, in any case: what a link handler takes for a link today
// may be wider tomorrow, and the printed text must never lag behind.
bool looksLikeLink(const QString& arg)
{
    // Any text that starts with a scheme-like word and a colon counts as a link, including a drive
    // path such as "C:\dir"; redactedLink changes only what follows a '?'.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(arg).hasMatch();
}

// Session arguments (a JSON object) carry the peer's password.
QString withoutJsonPassword(const QString& arg)
{
    // Only text starting with '{' is parsed. Text that is not a JSON object, or has no password
    // key, comes back unchanged; a rewritten object comes back in compact form.
    if (!arg.startsWith(QLatin1Char('{')))
        return arg;
    const QJsonDocument doc = QJsonDocument::fromJson(arg.toUtf8());
    if (!doc.isObject() || !doc.object().contains(QStringLiteral("password")))
        return arg;
    QJsonObject o = doc.object();
    o.remove(QStringLiteral("password"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

QStringList redactedArgs(const QStringList& args)
{
    QStringList out;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The flag is kept and its value dropped rather than masked; a trailing --password with no
        // value is kept alone.
        if (a == QLatin1String("--password")) {
            out << a;
            if (i + 1 < args.size())
                ++i; // the value is never shown
            continue;
        }
        if (looksLikeLink(a))
            out << redactedLink(a);
        else
            out << withoutJsonPassword(a);
    }
    return out;
}
