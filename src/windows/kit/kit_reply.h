#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// The answer to one kit request: a value, or an error code and message.
struct KitReply {
    bool ok = false;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static KitReply success(QVariant value) { return {true, std::move(value), {}, {}}; }
    static KitReply failure(QString code, QString message) { return {false, {}, std::move(code), std::move(message)}; }
};

// Called once with the answer to a request.
using KitDone = std::function<void(const KitReply&)>;
