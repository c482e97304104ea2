/*
 * Turns a simulated peer's session JSON into short text lines, one for each recognised input event
 * in the order recorded. It also filters such lists by prefix, so that a test can compare only the
 * kinds of events it cares about.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testing {

// What a simulated peer saw of one session (one of the sessions
// IsolatedInstance::simSessions gives): "key <name> down|repeat|up",
// "mouse <buttons> down|up", "move <buttons>", "wheel <x> <y>", "enter"
// and "leave".
inline QStringList inputJournal(const QJsonObject& session)
{
    // A session without "input" gives an empty list; events with any other kind, or with no kind,
    // are skipped.
    QStringList out;
    for (const QJsonValue& v : session.value(QStringLiteral("input")).toArray()) {
        const QJsonObject e = v.toObject();
        const QString kind = e.value(QStringLiteral("kind")).toString();
        const QString buttons = e.value(QStringLiteral("buttons")).toString();
        const QString type = e.value(QStringLiteral("type")).toString();
        if (kind == QLatin1String("key")) {
            // "down" wins over "press". Example: {"kind":"key","name":"A","press":true} gives "key
            // A repeat", and with neither flag set it gives "key A up".
            const QString how = e.value(QStringLiteral("down")).toBool() ? QStringLiteral("down")
                : e.value(QStringLiteral("press")).toBool()              ? QStringLiteral("repeat")
                                                                         : QStringLiteral("up");
            out << QStringLiteral("key %1 %2").arg(e.value(QStringLiteral("name")).toString(), how);
        } else if (kind == QLatin1String("mouse") && type == QLatin1String("wheel")) {
            // Goes through QVariant so the numbers keep their own form. Example: x 0 and y -120
            // give "wheel 0 -120".
            out << QStringLiteral("wheel %1 %2").arg(e.value(QStringLiteral("x")).toVariant().toString(), e.value(QStringLiteral("y")).toVariant().toString());
        } else if (kind == QLatin1String("mouse") && e.contains(QStringLiteral("buttons"))) {
            // Mouse events that are not wheel events and have no "buttons" are dropped. An empty
            // type means a move: buttons "left" with no type gives "move left", and with type
            // "down" it gives "mouse left down".
            out << (type.isEmpty() ? QStringLiteral("move %1").arg(buttons) : QStringLiteral("mouse %1 %2").arg(buttons, type));
        } else if (kind == QLatin1String("enter")) {
            // One kind, "enter", covers both: a true "enter" gives "enter", and false or missing
            // gives "leave".
            out << (e.value(QStringLiteral("enter")).toBool() ? QStringLiteral("enter") : QStringLiteral("leave"));
        }
    }
    return out;
}

// The entries of a journal that start with one of the prefixes.
inline QStringList only(const QStringList& journal, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& e : journal)
        for (const QString& prefix : prefixes)
            if (e.startsWith(prefix)) {
                // The break lists an entry once even when several prefixes match it; the journal's
                // order is kept.
                out << e;
                break;
            }
    return out;
}

inline QStringList only(const QStringList& journal, const QString& prefix)
{
    return only(journal, QStringList {prefix});
}

} // namespace testing
