#pragma once

#include "ip_item.h"

#include <QJsonObject>
#include <QList>

// The configuration server's answer: its "list" of servers, of which only
// the first is used. A missing "list" is an empty one.
struct IPModel {
    QList<IPItem> list;

    // Throws std::runtime_error when "list" is not a list of objects or a
    // "Key" or "IP" is not a text (null counts as missing).
    static IPModel fromJson(const QJsonObject& object);
};
