/*
 * Keeps a session's replay record and converts it to and from one JSON text. As events arrive,
 * addCursorData keeps one cursor picture per id. toString writes the six fields by hand in a fixed
 * order. fromString parses such text back and checks each key's type, and it turns any failure
 * into a logged empty result.
 */
#include "cached_peer_data.h"

#include <QDebug>
#include <QJsonDocument>

#include <stdexcept>

namespace {

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonArray& a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Looks up the key and requires its JSON type; an absent key reads as Undefined, so it fails the
// same check as a wrong type.
QJsonValue required(const QJsonObject& o, const char* key, QJsonValue::Type type)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.type() != type)
        throw std::runtime_error(std::string("\"") + key + "\" is missing or of the wrong type");
    return v;
}

} // namespace

void CachedPeerData::addCursorData(const QJsonObject& event)
{
    const QJsonValue id = event.value(QStringLiteral("id"));
    // This is a linear scan by id: an event whose id matches an earlier one takes that one's
    // place, so ids [1,2] followed by a new 1 give [new 1, 2].
    for (qsizetype i = 0; i < cursorDataList.size(); ++i) {
        if (cursorDataList.at(i).toObject().value(QStringLiteral("id")) == id) {
            cursorDataList.replace(i, event);
            return;
        }
    }
    cursorDataList.append(event);
}

QString CachedPeerData::toString() const
{
    // QJsonObject sorts its keys; the record keeps its own order.
    return QStringLiteral("{\"updatePrivacyMode\":") + compact(updatePrivacyMode)
        + QStringLiteral(",\"peerInfo\":") + compact(peerInfo)
        + QStringLiteral(",\"cursorDataList\":") + compact(cursorDataList)
        + QStringLiteral(",\"lastCursorId\":") + compact(lastCursorId)
        + QStringLiteral(",\"secure\":") + boolText(secure)
        + QStringLiteral(",\"direct\":") + boolText(direct) + QLatin1Char('}');
}

std::optional<CachedPeerData> CachedPeerData::fromString(const QString& text)
{
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Syntax errors become exceptions so that every failure below reaches the single catch
        // that logs it and returns none.
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(error.errorString().toStdString());
        if (!doc.isObject())
            throw std::runtime_error("not a JSON object");
        const QJsonObject o = doc.object();
        CachedPeerData d;
        d.updatePrivacyMode = required(o, "updatePrivacyMode", QJsonValue::Object).toObject();
        d.peerInfo = required(o, "peerInfo", QJsonValue::Object).toObject();
        const QJsonArray list = required(o, "cursorDataList", QJsonValue::Array).toArray();
        // Each item is checked, so a record with a cursor entry that is not an object is rejected
        // whole rather than kept in part.
        for (const QJsonValue& item : list) {
            if (!item.isObject())
                throw std::runtime_error("an item of \"cursorDataList\" is not an object");
        }
        d.cursorDataList = list;
        d.lastCursorId = required(o, "lastCursorId", QJsonValue::Object).toObject();
        d.secure = required(o, "secure", QJsonValue::Bool).toBool();
        d.direct = required(o, "direct", QJsonValue::Bool).toBool();
        return d;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Failed to parse CachedPeerData: ") + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}
