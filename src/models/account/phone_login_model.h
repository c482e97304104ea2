#pragma once

#include "account_context.h"
#include "observable.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The phone tab: sends an SMS code (then counts 60 s down before another
// can be asked for) and signs in with the phone number and the code.
class PhoneLoginModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    explicit PhoneLoginModel(AccountContext context, QObject* parent = nullptr);
    ~PhoneLoginModel() override;

    static QString readyLabel() { return QStringLiteral("发送验证码"); }
    rx::Observable<QString> sendLabel {readyLabel()};
    bool countingDown() const { return counting_; }
    const std::optional<QString>& token() const { return token_; }

    QCoro::Task<> sendCode(QString phone);
    QCoro::Task<> login(QString phone, QString code);

private:
    void onTick();

    AccountContext context_;
    void stopCountdown();

    int countdown_ = 0;
    int value_ = kCountdownSeconds;
    bool counting_ = false;
    std::optional<QString> token_;
};
