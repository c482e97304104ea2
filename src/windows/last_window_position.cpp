/*
 * Stores and restores where a window was. A record goes out as a JSON object (toJson) or as text
 * in a fixed key order (toString), and comes back from text (loadFromString); any field may be
 * absent or null. What is read back is checked before use. The size falls back to 1280 x 720, and
 * the offset is dropped when it would leave the window off the screens. isSavableWindowPosition
 * screens positions before they are saved.
 */
#include "last_window_position.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <limits>

namespace {

// Missing and null keys leave the field empty; a value of another type
// fails the whole record.
bool takeDouble(const QJsonObject& o, const char* key, std::optional<double>& out, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Absent and null both leave out untouched, so the field stays empty.
    if (v.isUndefined() || v.isNull())
        return true;
    // QJsonValue holds every JSON number as a double, so "width": 800 passes as well as 800.5.
    if (!v.isDouble()) {
        error = QStringLiteral("type of '%1' is not a number").arg(QLatin1String(key));
        return false;
    }
    out = v.toDouble();
    return true;
}

bool takeBool(const QJsonObject& o, const char* key, std::optional<bool>& out, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isBool()) {
        error = QStringLiteral("type of '%1' is not a bool").arg(QLatin1String(key));
        return false;
    }
    out = v.toBool();
    return true;
}

} // namespace

QJsonObject LastWindowPosition::toJson() const
{
    // Empty fields are written as explicit nulls rather than left out; loadFromString reads them
    // back as empty.
    auto num = [](const std::optional<double>& d) { return d ? QJsonValue(*d) : QJsonValue(QJsonValue::Null); };
    auto flag = [](const std::optional<bool>& b) { return b ? QJsonValue(*b) : QJsonValue(QJsonValue::Null); };
    QJsonObject o;
    o.insert(QStringLiteral("width"), num(width));
    o.insert(QStringLiteral("height"), num(height));
    o.insert(QStringLiteral("offsetWidth"), num(offsetWidth));
    o.insert(QStringLiteral("offsetHeight"), num(offsetHeight));
    o.insert(QStringLiteral("isMaximized"), flag(isMaximized));
    o.insert(QStringLiteral("isFullscreen"), flag(isFullscreen));
    return o;
}

QString LastWindowPosition::toString() const
{
    // QJsonObject sorts its keys; the record keeps the documented order.
    auto num = [](const std::optional<double>& d) {
        // The number is formatted by wrapping it in a one-element JSON array and cutting the
        // brackets off, so it reads as JSON writes it: 1280 gives "[1280]", then "1280".
        return d ? QString::fromUtf8(QJsonDocument(QJsonArray {*d}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)
                 : QStringLiteral("null");
    };
    auto flag = [](const std::optional<bool>& b) {
        return b ? (*b ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
    };
    return QStringLiteral("{\"width\":%1,\"height\":%2,\"offsetWidth\":%3,\"offsetHeight\":%4,\"isMaximized\":%5,"
                          "\"isFullscreen\":%6}")
        .arg(num(width), num(height), num(offsetWidth), num(offsetHeight), flag(isMaximized), flag(isFullscreen));
}

std::optional<LastWindowPosition> LastWindowPosition::loadFromString(const QString& text)
{
    // Returns without the debug line.
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &perr);
    QString error;
    LastWindowPosition p;
    if (perr.error != QJsonParseError::NoError)
        error = perr.errorString();
    else if (!doc.isObject())
        error = QStringLiteral("not an object");
    else {
        const QJsonObject o = doc.object();
        // The chain stops at the first key of the wrong type, and the error names that key; fields
        // already filled are dropped with p.
        if (takeDouble(o, "width", p.width, error) && takeDouble(o, "height", p.height, error)
            && takeDouble(o, "offsetWidth", p.offsetWidth, error)
            && takeDouble(o, "offsetHeight", p.offsetHeight, error)
            && takeBool(o, "isMaximized", p.isMaximized, error) && takeBool(o, "isFullscreen", p.isFullscreen, error))
            return p;
    }
    // Logs the text together with the parse or type error.
    qDebug().noquote() << QStringLiteral("Failed to load LastWindowPosition \"%1\" %2").arg(text, error);
    return std::nullopt;
}

QString windowPositionKey(const QString& windowTypeName)
{
    // A kind named X gets the key "wm_X".
    return QStringLiteral("wm_") + windowTypeName;
}

QSizeF adjustRestoreMainWindowSize(std::optional<double> width, std::optional<double> height)
{
    constexpr double minSize = 1;
    constexpr double maxSize = 6480;
    // A missing value takes the default first; an out-of-range one is replaced next. Width 7000
    // becomes 1280, and height 0.5 becomes 720.
    double w = width.value_or(1280);
    double h = height.value_or(720);
    if (w < minSize || w > maxSize)
        w = 1280;
    if (h < minSize || h > maxSize)
        h = 720;
    return {w, h};
}

std::optional<QPointF> adjustRestoreMainWindowOffset(std::optional<double> offsetWidth,
                                                     std::optional<double> offsetHeight, double width,
                                                     const QList<QRectF>& screenFrames)
{
    if (!offsetWidth || !offsetHeight)
        return std::nullopt;
    // With no screen frames, a 3840 x 3840 area from the origin is assumed.
    double left = 0, top = 0, right = 3840, bottom = 3840;
    if (!screenFrames.isEmpty()) {
        // Builds the box around all frames: (0,0,1920,1080) and (1920,0,1280,1024) give left 0,
        // top 0, right 3200, bottom 1080.
        left = top = std::numeric_limits<double>::max();
        right = bottom = std::numeric_limits<double>::lowest();
        for (const QRectF& f : screenFrames) {
            left = std::min(left, f.left());
            top = std::min(top, f.top());
            right = std::max(right, f.right());
            bottom = std::max(bottom, f.bottom());
        }
    }
    const double x = *offsetWidth;
    const double y = *offsetHeight;
    // At least 10 units must stay inside at the right and the left, the top edge may not lie above
    // the box, and it must be 10 above the bottom. With right 3200, x=3195 fails; x=-1000 with
    // width 800 fails, since -210 < 0.
    if (x + 10 > right || y + 10 > bottom || x + width - 10 < left || y < top)
        return std::nullopt;
    return QPointF(x, y);
}

bool isSavableWindowPosition(QPointF p)
{
    // The bounds of ±10000 are inclusive on both axes.
    return !(p.x() < -10000 || p.x() > 10000 || p.y() < -10000 || p.y() > 10000);
}
