#include "password_rules.h"

namespace {

bool containsRange(const QString& text, QChar lo, QChar hi)
{
    for (QChar c : text)
        if (c >= lo && c <= hi)
            return true;
    return false;
}

} // namespace

QList<PasswordRules::RuleState> PasswordRules::evaluate(const QString& entry, const Translate& translate)
{
    const QString p = entry.trimmed();
    auto tr = [&](const QString& key) { return translate ? translate(key) : key; };
    return {
        {tr(QStringLiteral("digit")), containsRange(p, QLatin1Char('0'), QLatin1Char('9'))},
        {tr(QStringLiteral("lowercase")), containsRange(p, QLatin1Char('a'), QLatin1Char('z'))},
        {tr(QStringLiteral("length>=") + QString::number(kMinLength)), p.size() >= kMinLength},
    };
}

QStringList PasswordRules::unmet(const QString& entry, const Translate& translate)
{
    QStringList labels;
    for (const RuleState& s : evaluate(entry, translate))
        if (!s.met)
            labels << s.label;
    return labels;
}
