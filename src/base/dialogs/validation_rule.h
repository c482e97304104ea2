#pragma once

#include "translate.h"

#include <QString>

// A rule a new password must meet, with the label shown beside it. The
// rules of a permanent password (PasswordRules) are made of these.
class ValidationRule {
public:
    virtual ~ValidationRule() = default;
    // The label's translation key.
    virtual QString key() const = 0;
    QString name(const Translate& translate) const { return translate ? translate(key()) : key(); }
    virtual bool validate(const QString& text) const = 0;
};

// Met by a character 0 to 9.
class DigitValidationRule : public ValidationRule {
public:
    QString key() const override { return QStringLiteral("digit"); }
    bool validate(const QString& text) const override;
};

// Met by a character a to z; upper case does not count.
class LowercaseValidationRule : public ValidationRule {
public:
    QString key() const override { return QStringLiteral("lowercase"); }
    bool validate(const QString& text) const override;
};

// Met by at least n characters.
class MinCharactersValidationRule : public ValidationRule {
public:
    explicit MinCharactersValidationRule(int n) :
        n_(n) { }
    QString key() const override { return QStringLiteral("length>=") + QString::number(n_); }
    bool validate(const QString& text) const override { return text.size() >= n_; }

private:
    int n_;
};
