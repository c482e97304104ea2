#pragma once

#include <QString>
#include <QVariantMap>

// The common form of a global event read without building a JSON document
// first: one object whose values are texts without escapes, true, false or
// null, as most events are. Anything else (numbers, arrays, nested objects,
// escapes, a key given twice, surrogates, non-characters, anything that is
// not well-formed) is left to the JSON parser, so that the map is always
// the one QJsonDocument would give.
namespace eventJson {

// True and `out` set when `text` has that form; false and `out` untouched
// otherwise.
bool readFlatObject(const QString& text, QVariantMap& out);

} // namespace eventJson
