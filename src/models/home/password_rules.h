#pragma once

#include "translate.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of a permanent password, in their order: a digit, a lower-case
// letter (a-z; upper case does not count), at least 8 characters, the
// ValidationRule classes checked on the trimmed entry; labels are the
// translated keys "digit", "lowercase" and "length>=8".
class PasswordRules {
public:
    struct RuleState {
        QString label;
        bool met = false;
    };
    static constexpr int kMinLength = 8;

    static QList<RuleState> evaluate(const QString& entry, const Translate& translate);
    // The labels of the unmet rules, in order.
    static QStringList unmet(const QString& entry, const Translate& translate);
};
