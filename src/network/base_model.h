#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The envelope of every account answer: "code" (0 is success), "msg" for
// the user, and "data" taken as it came.
class BaseModel {
public:
    int code = 0;
    QString msg;
    QJsonValue data;

    bool ok() const { return code == 0; }

    // Throws AccountApiError when "code" is not an integer or "msg" not a
    // text (missing and null included).
    static BaseModel fromJson(const QJsonObject& object);
    // Throws as well when the text is not a JSON object.
    static BaseModel fromJsonString(const QByteArray& utf8);
};
