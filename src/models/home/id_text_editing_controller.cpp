/*
 * Groups device IDs for display, but only after readsAsWholeNumber has checked that the blank-free
 * text parses as a signed 64-bit whole number; anything else comes back unchanged.
 */
#include "id_text_editing_controller.h"

#include <limits>

namespace {

// A whole number as the ID rules read it: surrounding white space, an
// optional sign, then decimal digits or "0x" and hex digits, within the
// range of a signed 64-bit integer.
bool readsAsWholeNumber(const QString& text)
{
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i + 1 < s.size() && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    // A negative number may reach one more than the positive maximum, as a signed 64-bit integer
    // allows.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        // Rejects before multiplying, so value never wraps: in decimal "9223372036854775807"
        // passes, and "9223372036854775808" fails unless it is negated.
        if (value > (limit - quint64(digit)) / quint64(base))
            return false;
        value = value * quint64(base) + quint64(digit);
    }
    return true;
}

} // namespace

QString trimID(const QString& id)
{
    QString out = id;
    out.remove(QLatin1Char(' '));
    return out;
}

QString formatID(const QString& id)
{
    QString rest = trimID(id);
    QString suffix;
    // The two-character marker is split off before the number test and appended again after
    // grouping.
    if (rest.size() >= 2 && (rest.endsWith(QLatin1String("\\r")) || rest.endsWith(QLatin1String("/r")))) {
        suffix = rest.right(2);
        rest.chop(2);
    }
    if (!readsAsWholeNumber(rest))
        return id;
    // Counts characters, so a sign or a "0x" prefix is grouped too: "-12345" gives "-12 345".
    const int n = rest.size();
    if (n <= 3)
        return rest + suffix;
    // Seven characters give a first group of 1 and "1 234 567"; six give a first group of 3, so no
    // group is ever empty.
    int first = n % 3;
    if (first == 0)
        first = 3;
    QString out = rest.left(first);
    for (int i = first; i < n; i += 3)
        out += QLatin1Char(' ') + rest.mid(i, 3);
    return out + suffix;
}
