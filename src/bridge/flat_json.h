#pragma once

#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QVariantMap>

#include <limits>
#include <optional>

// A reader of the flat JSON objects the core writes: its events (texts under
// names, nested records as JSON text) and the records nested in them (a
// client: texts, numbers and bools). It reads in one pass, copying runs of
// text whole, and keeps at most `keep` UTF-16 units of each text value,
// skipping the rest as it reads: a text of millions of characters is then
// neither copied whole nor decoded one character at a time, as a whole
// parse of a text with escapes in it is.
//
// Anything it does not read plainly (a nested object or list, an escape of
// half a surrogate pair, a key given twice, text that is not JSON) gives
// nothing, and the caller parses the text whole as before, which also names
// the error. Keys are kept whole. An object of many members is built once,
// in key order, so that its cost grows with the members as a sort does.

// An object whose members are texts, numbers, true, false or null.
std::optional<QJsonObject> readFlatJsonObject(const QString& json, int keep = std::numeric_limits<int>::max());

// JSON text with each of its texts (keys too, at any depth) cut to at most
// `keep` UTF-16 units as it would read, never ending in half a pair: one
// pass that copies only what it keeps, so that a whole parse of the result
// makes no text longer. The text itself when nothing is cut; what is not
// JSON stays so.
QString cutJsonTexts(const QString& json, int keep);

// An object whose members are all texts, as an event map (what a whole parse
// and toVariantMap() give for it).
std::optional<QVariantMap> readFlatJsonTexts(const QString& json);

// A member of an event whose text is itself JSON, read with each text in it
// cut to `keep` units as cutJsonTexts cuts them, in the same pass that
// unescapes it: a list of records with names of megabytes is then never
// made whole.
struct NestedJsonMember {
    QLatin1String name;
    int keep = 0;
};

// The lists of records the core nests in its global events, as JSON text
// under "peers": each of their texts is kept to 64 Ki units as the event is
// read (their readers cut them further to what they keep).
constexpr NestedJsonMember kNestedRecordLists {QLatin1String("peers", int(sizeof("peers") - 1)), 1 << 16};

// An event of the core's streams as a map: read flat when it is texts under
// names, otherwise parsed whole as before; the `nested` member's text cut
// either way. Nothing when the text is not a JSON object; *error then holds
// the parse's error (its `error` NoError when the text is JSON but no
// object).
std::optional<QVariantMap> readJsonEventMap(const QString& json, QJsonParseError* error = nullptr,
                                            const std::optional<NestedJsonMember>& nested = std::nullopt);
