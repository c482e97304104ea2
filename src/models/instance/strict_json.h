#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// A JSON reader that keeps what the core wrote: a number without fraction
// or exponent becomes qint64 (exact to 64 bits), one with either becomes
// double, so a size is never rounded and a real is never taken for an
// integer. Objects become QVariantMap, arrays QVariantList, null an invalid
// QVariant.
class StrictJson {
public:
    // Throws std::runtime_error with the position on malformed text.
    static QVariant parse(const QByteArray& text);
    static QVariant parse(const QString& text) { return parse(text.toUtf8()); }

    static bool isInteger(const QVariant& v) { return v.userType() == QMetaType::LongLong; }
    static bool isReal(const QVariant& v) { return v.userType() == QMetaType::Double; }
    static bool isText(const QVariant& v) { return v.userType() == QMetaType::QString; }
    static bool isBool(const QVariant& v) { return v.userType() == QMetaType::Bool; }
    static bool isList(const QVariant& v) { return v.userType() == QMetaType::QVariantList; }
    static bool isMap(const QVariant& v) { return v.userType() == QMetaType::QVariantMap; }
};
