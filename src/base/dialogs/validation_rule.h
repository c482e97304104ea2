#pragma once

#include <QString>

// A rule a new password must meet, with the label shown beside it.
class ValidationRule {
public:
    virtual ~ValidationRule() = default;
    virtual QString name() const = 0;
    virtual bool validate(const QString& text) const = 0;
};

class DigitValidationRule : public ValidationRule {
public:
    QString name() const override;
    bool validate(const QString& text) const override;
};

class LowercaseValidationRule : public ValidationRule {
public:
    QString name() const override;
    bool validate(const QString& text) const override;
};

class MinCharactersValidationRule : public ValidationRule {
public:
    explicit MinCharactersValidationRule(int n) :
        n_(n) { }
    QString name() const override;
    bool validate(const QString& text) const override;

private:
    int n_;
};
