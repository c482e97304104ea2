#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rules of a permanent password, in their order: a digit, a lower-case
// letter, at least 8 characters. Checked on the trimmed entry.
class PasswordRules {
public:
    struct RuleState {
        QString label;
        bool met = false;
    };
    static QList<RuleState> evaluate(const QString& entry);
    // The labels of the unmet rules, in order.
    static QStringList unmet(const QString& entry);
};
