/*
 * Builds the three permanent-password rules fresh on each call and checks each one against the
 * trimmed entry, reporting every rule's label with whether it passed. unmet narrows that report to
 * the labels that failed.
 */
#include "password_rules.h"

#include "validation_rule.h"

#include <memory>
#include <vector>

QList<PasswordRules::RuleState> PasswordRules::evaluate(const QString& entry)
{
    std::vector<std::unique_ptr<ValidationRule>> rules;
    rules.push_back(std::make_unique<DigitValidationRule>());
    rules.push_back(std::make_unique<LowercaseValidationRule>());
    rules.push_back(std::make_unique<MinCharactersValidationRule>(8));
    // Trimming comes first, so "  abc1defg  " counts eight characters and meets the length rule.
    const QString p = entry.trimmed();
    QList<RuleState> out;
    for (const auto& r : rules)
        out.append({r->name(), r->validate(p)});
    return out;
}

QStringList PasswordRules::unmet(const QString& entry)
{
    QStringList labels;
    for (const RuleState& s : evaluate(entry))
        if (!s.met)
            labels << s.label;
    return labels;
}
