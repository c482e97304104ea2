#include "validation_rule.h"

#include "dialog_port.h"

namespace {
bool containsRange(const QString& text, QChar lo, QChar hi)
{
    for (QChar c : text)
        if (c >= lo && c <= hi)
            return true;
    return false;
}
} // namespace

QString DigitValidationRule::name() const
{
    return dialogTr(QStringLiteral("digit"));
}

bool DigitValidationRule::validate(const QString& text) const
{
    return containsRange(text, QLatin1Char('0'), QLatin1Char('9'));
}

QString LowercaseValidationRule::name() const
{
    return dialogTr(QStringLiteral("lowercase"));
}

bool LowercaseValidationRule::validate(const QString& text) const
{
    return containsRange(text, QLatin1Char('a'), QLatin1Char('z'));
}

QString MinCharactersValidationRule::name() const
{
    return dialogTr(QStringLiteral("length>=") + QString::number(n_));
}

bool MinCharactersValidationRule::validate(const QString& text) const
{
    return text.size() >= n_;
}
