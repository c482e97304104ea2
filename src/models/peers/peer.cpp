/*
 * Reads and writes device records as JSON. fromJson checks the type of each member through the
 * strict text and tag readers. write builds the text member by member in a fixed order, so toJson
 * and toAbUploadJson share one writer and differ only in whether three members follow the tags.
 */
#include "peer.h"

#include "outside_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <stdexcept>

namespace {

// The error names the key, so a number under "hostname" throws with the text "hostname" is not a
// text.
QString readText(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw std::runtime_error(("\"" + key + "\" is not a text").toStdString());
    return v.toString();
}

// A single tag that is not a text rejects the whole record, not just that tag.
QStringList readTags(const QJsonObject& json)
{
    const QJsonValue v = json.value(QStringLiteral("tags"));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw std::runtime_error("\"tags\" is not a list");
    QStringList tags;
    for (const QJsonValue& tag : v.toArray()) {
        if (!tag.isString())
            throw std::runtime_error("a tag is not a text");
        tags.append(tag.toString());
    }
    return tags;
}

// One JSON value as text, escaped the way the JSON writer does it.
QByteArray encode(const QJsonValue& value)
{
    // Wrapping the value in a one-element array lets QJsonDocument write a bare value. For the
    // text ab the compact output is ["ab"], and dropping the first and last byte leaves "ab" with
    // its quotes and any escapes.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

void member(QByteArray& out, const char* key, const QJsonValue& value)
{
    // The opening brace alone has size 1, so every member after the first is preceded by a comma.
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    out += encode(value);
}

} // namespace

Peer Peer::copy() const
{
    Peer p = *this;
    p.online = false;
    return p;
}

void Peer::cutTexts()
{
    for (QString* text : {&id, &hash, &username, &hostname, &platform, &alias, &rdpPort, &rdpUsername})
        *text = cappedText(*text, kMaxOutsideLine);
}

Peer Peer::fromJson(const QJsonObject& json)
{
    Peer p;
    p.id = readText(json, QStringLiteral("id"));
    p.hash = readText(json, QStringLiteral("hash"));
    p.username = readText(json, QStringLiteral("username"));
    p.hostname = readText(json, QStringLiteral("hostname"));
    p.platform = readText(json, QStringLiteral("platform"));
    p.alias = readText(json, QStringLiteral("alias"));
    p.tags = readTags(json);
    // The check is an exact, case-sensitive match on the text "true", so "True" also gives false.
    p.forceAlwaysRelay = json.value(QStringLiteral("forceAlwaysRelay")) == QJsonValue(QStringLiteral("true"));
    p.rdpPort = readText(json, QStringLiteral("rdpPort"));
    p.rdpUsername = readText(json, QStringLiteral("rdpUsername"));
    return p;
}

bool Peer::equal(const Peer& other) const
{
    return id == other.id && hash == other.hash && username == other.username && hostname == other.hostname
        && platform == other.platform && alias == other.alias && tags == other.tags
        && forceAlwaysRelay == other.forceAlwaysRelay && rdpPort == other.rdpPort
        && rdpUsername == other.rdpUsername;
}

QByteArray Peer::toJson() const
{
    return write(true);
}

QByteArray Peer::toAbUploadJson() const
{
    return write(false);
}

QByteArray Peer::write(bool full) const
{
    QByteArray out("{");
    member(out, "id", id);
    member(out, "hash", hash);
    member(out, "username", username);
    member(out, "hostname", hostname);
    member(out, "platform", platform);
    member(out, "alias", alias);
    member(out, "tags", QJsonArray::fromStringList(tags));
    // The upload form stops after the tags, so forceAlwaysRelay and the RDP fields never go into
    // the address book's JSON.
    if (full) {
        member(out, "forceAlwaysRelay", forceAlwaysRelay ? QStringLiteral("true") : QStringLiteral("false"));
        member(out, "rdpPort", rdpPort);
        member(out, "rdpUsername", rdpUsername);
    }
    out += '}';
    return out;
}
