#pragma once

#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

#include "link_request.h"

// A link split into its parts, as written (the authority and path
// percent-decoded, the query raw).
struct RawLink {
    QString scheme;
    QString authority;
    QString path;
    bool hasQuery = false;
    QString query;
};

// None when the text is not a URI: blanks or control characters, a broken
// percent escape, no scheme.
std::optional<RawLink> parseRawLink(const QString& text);

// The argument form of a link of the program's scheme: an empty list brings
// the main window to the front; none means it is not a link of this program.
std::optional<QStringList> urlLinkToCmdArgs(const RawLink& uri);
std::optional<QStringList> urlLinkToCmdArgs(const QString& link);
// A parsed URL has already lost a numeric authority's form; prefer the text.
std::optional<QStringList> urlLinkToCmdArgs(const QUrl& uri);

// Whether the text is written in the program's scheme, "brisko:" in any
// case: URI schemes are matched without regard to case.
bool isProgramLink(const QString& text);

// The launch arguments that ask for a session or are a link of the scheme.
bool argsCarryLink(const QStringList& args);

// What a second start of the main role hands to the running main instance:
// its link or session arguments, else an empty list, which brings the main
// window forward.
QStringList handOverArgs(const QStringList& args);

// What an argument list asks for.
struct LinkArgsParse {
    enum class Outcome {
        request, // a session request
        showMain, // an empty list: bring the main window to the front
        none, // no session option with a peer id
        refused, // a session option whose value cannot be taken
    };
    Outcome outcome = Outcome::none;
    SessionLinkRequest request;
    QString reason; // for refused: why, without echoing the value
    QString userMessage; // for refused: what the user is told, when anything
};

LinkArgsParse parseLinkArgs(const QStringList& args);

// Why a peer id from outside is refused, or an empty text when it is fine.
QString peerIdProblem(const QString& peerId);

// What the user is told when a peer id they typed or followed a link to
// cannot be connected to, or an empty text when nothing keeps it from a
// session. The session windows answer their peers as one comma-joined list,
// so an id with a comma would read back as two peers.
QString peerIdRefusalText(const QString& peerId);

// The one redactor of every debug line that prints arguments or links: the
// link without the value of its "password" query parameter (however its key
// is encoded), and argument lists without the value after "--password",
// with their links redacted and the "password" of session arguments (a
// JSON object) left out.
QString redactedLink(const QString& link);
QStringList redactedArgs(const QStringList& args);
