#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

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
    // The same, but when the document is an object, the elements of the
    // list under its key listKey go to `item` one by one as they are read,
    // and the document holds an empty list there: a list of 100,000
    // objects is never held as values all at once. An element that is an
    // object comes as its members in the text's order (`element` is then
    // invalid), held in one list reused from element to element; any
    // other element comes as `element`, members null. An exception from
    // `item` ends the reading.
    using Members = std::vector<std::pair<QString, QVariant>>;
    using Item = std::function<void(const QVariant& element, const Members* members)>;
    static QVariant parse(const QByteArray& text, const QString& listKey, const Item& item);

    static bool isInteger(const QVariant& v) { return v.userType() == QMetaType::LongLong; }
    static bool isReal(const QVariant& v) { return v.userType() == QMetaType::Double; }
    static bool isText(const QVariant& v) { return v.userType() == QMetaType::QString; }
    static bool isBool(const QVariant& v) { return v.userType() == QMetaType::Bool; }
    static bool isList(const QVariant& v) { return v.userType() == QMetaType::QVariantList; }
    static bool isMap(const QVariant& v) { return v.userType() == QMetaType::QVariantMap; }
};
