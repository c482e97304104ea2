/*
 * Builds the mouse messages by joining strings rather than through a JSON object, so keys keep the
 * order they are written in. Values go through pair, which quotes both key and value, so numbers
 * appear as strings such as "x":"12". The modifier flags come last, each added by modifierKeys
 * with its own leading comma.
 */
#include "mouse_messages.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace MouseMessages {

namespace {

// For example, pair("x", "12") gives "x":"12", with no blank around the colon.
QString pair(const char* key, const QString& value)
{
    return quoted(QLatin1String(key)) + QLatin1Char(':') + quoted(value);
}

// The blank-separated form, with every value quoted: wheel(0, -1) gives {"type": "wheel", "x":
// "0", "y": "-1"}. No modifier flags are added.
QString spaced(const char* type, int x, int y)
{
    return QStringLiteral("{\"type\": \"%1\", \"x\": \"%2\", \"y\": \"%3\"}").arg(QLatin1String(type)).arg(x).arg(y);
}

} // namespace

QString buttonName(int bits)
{
    // Matches exact values only, so 3 (left and right together) gives "".
    switch (bits) {
    case 1:
        return QStringLiteral("left");
    case 2:
        return QStringLiteral("right");
    case 4:
        return QStringLiteral("wheel");
    case 8:
        return QStringLiteral("back");
    case 16:
        return QStringLiteral("forward");
    }
    return {};
}

QString quoted(const QString& text)
{
    // Serialising a one-element array and cutting off its brackets leaves the escaped literal, so
    // a"b becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString modifierKeys(const ModifierKeys& modifiers)
{
    QString keys;
    // Each set flag adds ,"flag":"true". With no flag set the result is "", so callers can append
    // it straight before the closing brace.
    const auto add = [&keys](bool set, const char* key) {
        if (set)
            keys += QLatin1Char(',') + pair(key, QStringLiteral("true"));
    };
    add(modifiers.ctrl, "ctrl");
    add(modifiers.shift, "shift");
    add(modifiers.alt, "alt");
    add(modifiers.command, "command");
    return keys;
}

QString buttonOrMove(int buttons, const QString& type, int x, int y, const ModifierKeys& modifiers)
{
    // The keys go buttons, type, x, y; buttonByName puts type before buttons.
    return QLatin1Char('{') + pair("buttons", buttonName(buttons)) + QLatin1Char(',') + pair("type", type)
        + QLatin1Char(',') + pair("x", QString::number(x)) + QLatin1Char(',') + pair("y", QString::number(y))
        + modifierKeys(modifiers) + QLatin1Char('}');
}

QString buttonByName(const QString& type, MouseButtons button, const ModifierKeys& modifiers)
{
    return QLatin1Char('{') + pair("type", type) + QLatin1Char(',') + pair("buttons", mouseButtonsName(button))
        + modifierKeys(modifiers) + QLatin1Char('}');
}

QString cursorMove(double x, double y, const ModifierKeys& modifiers)
{
    // The qint64 cast truncates toward zero, so 12.9 gives 12 and -0.5 gives 0.
    return QLatin1Char('{') + pair("x", QString::number(qint64(x))) + QLatin1Char(',')
        + pair("y", QString::number(qint64(y))) + modifierKeys(modifiers) + QLatin1Char('}');
}

QString scrollStep(const QString& peerId, int y, const ModifierKeys& modifiers)
{
    return QLatin1Char('{') + pair("id", peerId) + QLatin1Char(',') + pair("type", QStringLiteral("wheel"))
        + QLatin1Char(',') + pair("y", QString::number(y)) + modifierKeys(modifiers) + QLatin1Char('}');
}

QString wheel(int x, int y)
{
    return spaced("wheel", x, y);
}

QString trackpad(int x, int y)
{
    return spaced("trackpad", x, y);
}

int wheelStep(double delta)
{
    // Truncating first means 0.7 gives 0, while 1.2 gives -1 and -3 gives 1.
    const qint64 whole = qint64(delta);
    return whole > 0 ? -1 : (whole < 0 ? 1 : 0);
}

} // namespace MouseMessages
