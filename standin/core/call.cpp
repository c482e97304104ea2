/*
 * Turns a call and its arguments into JSON for the core's journal, and reads list arguments back
 * as text.
 */
#include "call.h"

#include <QJsonArray>

QJsonObject CallArg::toJson() const
{
    QJsonObject o {{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("type"), QString::fromLatin1(type)}};
    // Byte arguments are written as length and hex, so any bytes, invalid UTF-8 included, survive;
    // "null" records whether the UI passed no list.
    if (type == "TEXT" || type == "UUID") {
        o.insert(QStringLiteral("len"), bytes.size());
        o.insert(QStringLiteral("hex"), QString::fromLatin1(bytes.toHex()));
        o.insert(QStringLiteral("null"), listWasNull);
    } else if (type == "STRLIST") {
        QJsonArray a;
        for (const QByteArray& item : items)
            a.append(QJsonObject {{QStringLiteral("len"), item.size()}, {QStringLiteral("hex"), QString::fromLatin1(item.toHex())}});
        o.insert(QStringLiteral("items"), a);
        o.insert(QStringLiteral("null"), listWasNull);
    } else if (type == "BOOL") {
        o.insert(QStringLiteral("value"), number != 0);
    } else {
        // Any other type (I32, USIZE, or one not listed) is written as a decimal string, so a
        // 64-bit value is not rounded by JSON's doubles.
        o.insert(QStringLiteral("value"), QString::number(number));
    }
    return o;
}

QStringList Call::list(size_t i) const
{
    QStringList out;
    for (const QByteArray& item : args.at(i).items)
        out.append(QString::fromUtf8(item));
    return out;
}

QJsonObject Call::toJson() const
{
    // Indexed by CallKind's order: Async 0, Sync 1, Stream 2.
    static const char* const kinds[] = {"async", "sync", "stream"};
    QJsonArray a;
    for (const CallArg& arg : args)
        a.append(arg.toJson());
    QJsonObject o {{QStringLiteral("export"), QStringLiteral("wire_") + QString::fromLatin1(op)},
                   {QStringLiteral("op"), QString::fromLatin1(op)},
                   {QStringLiteral("kind"), QString::fromLatin1(kinds[int(kind)])},
                   {QStringLiteral("args"), a}};
    // Sync calls answer through their return value and so carry no port.
    if (kind != CallKind::Sync)
        o.insert(QStringLiteral("port"), QString::number(port));
    return o;
}
