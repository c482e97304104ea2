/*
 * Turns the core's JSON for one incoming connection into a shared Client, and a Client back into
 * JSON. fromJsonText tries a flat reader first and parses the whole document only when that reader
 * yields no object; both paths end in fromJson. fromJson checks the keys in a fixed order and
 * stops at the first that is missing or has the wrong type.
 */
#include "client.h"

#include "flat_json.h"
#include "outside_text.h"
#include "shown_texts.h"

#include <QJsonDocument>

#include <cmath>

// The file-transfer flag wins: a client that has it and also a port-forward text counts as file.
// An empty port-forward text means remote.
ClientType Client::type_() const
{
    if (isFileTransfer)
        return ClientType::file;
    if (!portForward.isEmpty())
        return ClientType::portForward;
    return ClientType::remote;
}

std::shared_ptr<Client> Client::fromJson(const QJsonObject& json, QString* error, ShownTexts* shown)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::shared_ptr<Client>();
    };
    auto c = std::make_shared<Client>();
    const QJsonValue id = json.value(QLatin1String("id"));
    // The id must be a JSON number with no fraction whose size fits an int. 42 passes; 42.5 fails
    // because its floor is 42; 3000000000 fails the bound. A missing key reads as undefined and
    // fails too.
    if (!id.isDouble() || id.toDouble() != std::floor(id.toDouble()) || std::abs(id.toDouble()) > 2147483647.0)
        return fail(QStringLiteral("\"id\" is not an integer"));
    c->id = id.toInt();
    struct Text {
        const char* key;
        QString Client::*field;
    };
    // Pointers to members let one loop fill the three texts. A missing or non-text value stops it
    // at the first such key in this order.
    for (const Text& t : {Text {"port_forward", &Client::portForward}, Text {"name", &Client::name}, Text {"peer_id", &Client::peerId}}) {
        const QJsonValue v = json.value(QLatin1String(t.key));
        if (!v.isString())
            return fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(t.key)));
        // Every one of them is shown; the other side chose what it holds.
        (*c).*(t.field) = shown ? shown->line(v.toString()) : outsideLine(v.toString());
    }
    struct Flag {
        const char* key;
        bool Client::*field;
    };
    // All twelve flags are required, and the first that is absent or not a bool, in this order,
    // names the failure.
    const Flag flags[] = {{"authorized", &Client::authorized}, {"is_file_transfer", &Client::isFileTransfer}, {"keyboard", &Client::keyboard}, {"clipboard", &Client::clipboard}, {"audio", &Client::audio}, {"file", &Client::file}, {"restart", &Client::restart}, {"recording", &Client::recording}, {"disconnected", &Client::disconnected}, {"from_switch", &Client::fromSwitch}, {"in_voice_call", &Client::inVoiceCall}, {"incoming_voice_call", &Client::incomingVoiceCall}};
    for (const Flag& f : flags) {
        const QJsonValue v = json.value(QLatin1String(f.key));
        if (!v.isBool())
            return fail(QStringLiteral("\"%1\" is not a bool").arg(QLatin1String(f.key)));
        (*c).*(f.field) = v.toBool();
    }
    return c;
}

std::shared_ptr<Client> Client::fromJsonText(const QString& text, QString* error, ShownTexts* shown)
{
    // Its texts are kept as one line of kMaxOutsideLine characters: read so
    // from the start, a name of millions of characters is never copied or
    // decoded whole (one more unit than kept tells outsideLine to mark the cut).
    if (const std::optional<QJsonObject> flat = readFlatJsonObject(text, kMaxOutsideLine + 1))
        return fromJson(*flat, error, shown);
    // Reached only when the flat reader yields nothing. The whole text is then converted to UTF-8
    // and parsed before fromJson bounds its texts.
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (!doc.isObject()) {
        // A parser error is reported as such, and text that parses but is not an object gets its
        // own reason.
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a JSON object");
        return nullptr;
    }
    return fromJson(doc.object(), error, shown);
}

QJsonObject Client::toJson() const
{
    // The authorized flag goes out as "is_start". The voice-call flags, the unread count and
    // unseen are not written.
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("is_start"), authorized},
        {QStringLiteral("is_file_transfer"), isFileTransfer},
        {QStringLiteral("port_forward"), portForward},
        {QStringLiteral("name"), name},
        {QStringLiteral("peer_id"), peerId},
        {QStringLiteral("keyboard"), keyboard},
        {QStringLiteral("clipboard"), clipboard},
        {QStringLiteral("audio"), audio},
        {QStringLiteral("file"), file},
        {QStringLiteral("restart"), restart},
        {QStringLiteral("recording"), recording},
        {QStringLiteral("disconnected"), disconnected},
        {QStringLiteral("from_switch"), fromSwitch},
    };
}
