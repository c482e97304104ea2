#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One transfer record of the core's transfer log (keys in lower camel
// case). A missing or null key takes its default; a present value of
// another type fails the decoding.
struct TransferJobSerdeData {
    int connId = 0;
    int id = 0;
    QString path;
    bool isRemote = false;
    qint64 totalSize = 0;
    qint64 finishedSize = 0;
    qint64 transferred = 0;
    bool done = false;
    bool cancel = false;
    QString error;

    static std::optional<TransferJobSerdeData> fromJson(const QJsonValue& json, QString* why);
};
