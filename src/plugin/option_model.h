/*
 * Holds one option value as text and emits changed on every set, even when the value is unchanged.
 */
#pragma once

#include <QObject>
#include <QString>

// One plugin option's value.
class OptionModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QString& value() const { return value_; }
    void setValue(const QString& v)
    {
        value_ = v;
        emit changed();
    }

signals:
    void changed();

private:
    QString value_;
};
