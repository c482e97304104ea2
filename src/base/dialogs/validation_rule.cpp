/*
 * Checks the digit and lowercase password rules by scanning for one character in the range; an
 * empty text meets neither.
 */
#include "validation_rule.h"

namespace {

bool containsRange(const QString& text, QChar lo, QChar hi)
{
    for (QChar c : text)
        if (c >= lo && c <= hi)
            return true;
    return false;
}

} // namespace

bool DigitValidationRule::validate(const QString& text) const
{
    return containsRange(text, QLatin1Char('0'), QLatin1Char('9'));
}

bool LowercaseValidationRule::validate(const QString& text) const
{
    return containsRange(text, QLatin1Char('a'), QLatin1Char('z'));
}
