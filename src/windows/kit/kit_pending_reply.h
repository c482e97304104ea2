#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One outstanding kit request. Finishes exactly once, with a value or an
// error code and message.
class KitPendingReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isFinished() const { return finished_; }
    bool ok() const { return ok_; }
    const QVariant& value() const { return value_; }
    const QString& errorCode() const { return errorCode_; }
    const QString& errorMessage() const { return errorMessage_; }

    void succeed(const QVariant& v)
    {
        if (finished_)
            return;
        finished_ = true;
        ok_ = true;
        value_ = v;
        emit finished();
    }

    void fail(const QString& code, const QString& message)
    {
        if (finished_)
            return;
        finished_ = true;
        ok_ = false;
        errorCode_ = code;
        errorMessage_ = message;
        emit finished();
    }

signals:
    void finished();

private:
    bool finished_ = false;
    bool ok_ = false;
    QVariant value_;
    QString errorCode_;
    QString errorMessage_;
};
