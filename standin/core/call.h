#pragma once

#include "core_value.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

// How an operation answers: one message on a port, a returned object, or
// a stream of messages on a port.
enum class CallKind { Async,
                      Sync,
                      Stream };

// The result types of the operations table, for default answers.
enum class ResultType { Unit,
                        String,
                        OptString,
                        Bool,
                        OptBool,
                        I32,
                        I64,
                        Usize,
                        F64,
                        StringList,
                        EventToUi };

// One argument as it arrived, copied out of the UI's lists.
struct CallArg {
    QByteArray name;
    QByteArray type; // TEXT, UUID, STRLIST, BOOL, I32, USIZE
    QByteArray bytes; // TEXT and UUID
    QList<QByteArray> items; // STRLIST
    qint64 number = 0; // BOOL, I32, USIZE
    bool listWasNull = false;

    QJsonObject toJson() const;
};

// One call of an operation export.
struct Call {
    QByteArray op; // debug name: "main_get_option"
    CallKind kind = CallKind::Async;
    ResultType result = ResultType::Unit;
    int64_t port = 0;
    std::vector<CallArg> args;

    QString text(size_t i) const { return QString::fromUtf8(args.at(i).bytes); }
    QUuid uuid(size_t i) const { return QUuid::fromRfc4122(args.at(i).bytes); }
    // The session ID's canonical lower-case text.
    QString sessionKey(size_t i) const { return uuid(i).toString(QUuid::WithoutBraces); }
    bool flag(size_t i) const { return args.at(i).number != 0; }
    qint64 number(size_t i) const { return args.at(i).number; }
    QStringList list(size_t i) const;

    QJsonObject toJson() const;
};

// Thrown by a handler to answer with an error: [1, code, message, null] on
// a port, [message, false] as a sync return.
struct CoreFailure {
    QString code;
    QString message;
};
