/*
 * Decodes one transfer record field by field, stopping at the first value of the wrong kind and
 * reporting its key through why. Absent or null keys keep the struct's defaults.
 */
#include "transfer_job_serde_data.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Accepts only JSON numbers that are whole and within [min, max]. An absent value returns true and
// leaves *out untouched, so the field keeps its default.
bool readInteger(const QJsonValue& v, qint64 min, qint64 max, qint64* out)
{
    if (absent(v))
        return true;
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < double(min) || d > double(max))
        return false;
    *out = qint64(d);
    return true;
}

} // namespace

std::optional<TransferJobSerdeData> TransferJobSerdeData::fromJson(const QJsonValue& json, QString* why)
{
    // why is optional: with a null pointer the decoding still fails, only without a reason such as
    // bad "connId".
    auto fail = [why](const char* key) {
        if (why)
            *why = QStringLiteral("bad \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    };
    if (!json.isObject()) {
        if (why)
            *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = json.toObject();
    TransferJobSerdeData d;
    constexpr qint64 kIntMin = std::numeric_limits<int>::min();
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    constexpr qint64 kSizeMax = std::numeric_limits<qint64>::max();
    qint64 connId = 0;
    if (!readInteger(o.value(QLatin1String("connId")), kIntMin, kIntMax, &connId))
        return fail("connId");
    d.connId = int(connId);
    // The id is read from its text form, so 7 and "7" are the same job; a
    // text that is not a whole number counts as 0.
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!absent(id)) {
        const double number = id.isDouble() ? id.toDouble() : 0.0;
        // Example: 7 takes this path directly, while 7.5 or 3e9 fall to the text parse, where
        // "7.5" and "3000000000" are not int texts and so give 0.
        if (id.isDouble() && number == std::floor(number) && number >= double(kIntMin) && number <= double(kIntMax)) {
            // A whole number's text form is the number itself; writing it
            // out and reading it back costs more than the rest of a record.
            d.id = int(number);
        } else {
            const QString text = id.isString() ? id.toString() : id.isDouble() ? QString::number(number, 'g', 17)
                                                                               : QString();
            bool ok = false;
            // Strings are trimmed before parsing, so " 12 " is job 12. A bool, array or object
            // gives an empty text and so 0, never a failure.
            const int n = text.trimmed().toInt(&ok);
            d.id = ok ? n : 0;
        }
    }
    const QJsonValue path = o.value(QLatin1String("path"));
    if (!absent(path) && !path.isString())
        return fail("path");
    d.path = path.toString();
    const QJsonValue error = o.value(QLatin1String("error"));
    if (!absent(error) && !error.isString())
        return fail("error");
    d.error = error.toString();
    struct Size {
        const char* key;
        qint64* field;
    };
    // Sizes may be negative. Only non-numbers and fractions fail here, each reported under its own
    // key.
    for (const Size& s : {Size {"totalSize", &d.totalSize}, Size {"finishedSize", &d.finishedSize}, Size {"transferred", &d.transferred}}) {
        if (!readInteger(o.value(QLatin1String(s.key)), -kSizeMax, kSizeMax, s.field))
            return fail(s.key);
    }
    struct Flag {
        const char* key;
        bool* field;
    };
    for (const Flag& f : {Flag {"isRemote", &d.isRemote}, Flag {"done", &d.done}, Flag {"cancel", &d.cancel}}) {
        const QJsonValue v = o.value(QLatin1String(f.key));
        if (absent(v))
            continue;
        // A flag must be a real JSON bool: 0, 1 or "true" fail rather than convert.
        if (!v.isBool())
            return fail(f.key);
        *f.field = v.toBool();
    }
    return d;
}
