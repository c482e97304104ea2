/*
 * Builds a SimPeerProfile from a JSON object of profiles. forPeer takes that object from the
 * environment, and fromProfiles takes it as an argument. The peer's own entry is used before "*".
 * Each key present overrides only its field, and a missing key keeps the struct's default.
 */
#include "sim_peer_profile.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

SimPeerProfile SimPeerProfile::forPeer(const QString& peerId)
{
    return fromProfiles(qgetenv("TESSARO_SIM_PROFILES"), peerId);
}

SimPeerProfile SimPeerProfile::fromProfiles(const QByteArray& profilesJson, const QString& peerId)
{
    SimPeerProfile p;
    const QJsonObject all = QJsonDocument::fromJson(profilesJson).object();
    // A peer entry that exists but is not an object gives an empty object, so the defaults apply
    // and there is no fallback to "*".
    const QJsonObject o = all.contains(peerId) ? all.value(peerId).toObject() : all.value(QStringLiteral("*")).toObject();
    if (o.isEmpty())
        return p;
    if (o.value(QStringLiteral("own_picture")).toBool()) {
        const QByteArray digest = QCryptographicHash::hash(peerId.toUtf8(), QCryptographicHash::Sha256);
        // Pairs of hex digits, as a key's fingerprint is usually written.
        QStringList pairs;
        // The first 20 of the digest's 32 bytes become 20 lowercase hex pairs joined by ':'; byte
        // 20 then gives the tint. An explicit "fingerprint" read later replaces the derived one.
        for (int i = 0; i < 20; ++i)
            pairs << QString::fromLatin1(digest.mid(i, 1).toHex());
        p.fingerprint = pairs.join(QLatin1Char(':'));
        p.tint = uint8_t(digest.at(20));
    }
    p.platform = o.value(QStringLiteral("platform")).toString(p.platform);
    // A missing or non-numeric value reads as 1, so only values of 2 or more give two displays.
    p.twoDisplays = o.value(QStringLiteral("displays")).toInt(1) >= 2;
    p.secure = o.value(QStringLiteral("secure")).toBool(p.secure);
    p.direct = o.value(QStringLiteral("direct")).toBool(p.direct);
    p.fingerprint = o.value(QStringLiteral("fingerprint")).toString(p.fingerprint);
    p.viewStyle = o.value(QStringLiteral("view_style")).toString();
    p.scrollStyle = o.value(QStringLiteral("scroll_style")).toString();
    p.touchMode = o.value(QStringLiteral("touch_mode")).toBool(p.touchMode);
    const QJsonObject toggles = o.value(QStringLiteral("toggles")).toObject();
    for (auto it = toggles.begin(); it != toggles.end(); ++it)
        p.toggles.insert(it.key(), it.value().toBool());
    return p;
}
