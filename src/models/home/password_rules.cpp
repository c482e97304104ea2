/*
 * Checks a trimmed password against the digit, lowercase and minimum-length rules in that order;
 * unmet keeps the labels of the failed ones in the same order.
 */
#include "password_rules.h"

#include "validation_rule.h"

#include <array>

QList<PasswordRules::RuleState> PasswordRules::evaluate(const QString& entry, const Translate& translate)
{
    static const DigitValidationRule digit;
    static const LowercaseValidationRule lowercase;
    static const MinCharactersValidationRule length(kMinLength);
    static const std::array<const ValidationRule*, 3> rules {&digit, &lowercase, &length};
    // Trimmed here too, so leading or trailing blanks never count toward the minimum length.
    const QString p = entry.trimmed();
    QList<RuleState> states;
    for (const ValidationRule* rule : rules)
        states.append({rule->name(translate), rule->validate(p)});
    return states;
}

QStringList PasswordRules::unmet(const QString& entry, const Translate& translate)
{
    QStringList labels;
    for (const RuleState& s : evaluate(entry, translate))
        if (!s.met)
            labels << s.label;
    return labels;
}
