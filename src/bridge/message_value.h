#pragma once

#include "wire_types.h"

#include <QByteArray>
#include <QString>
#include <variant>
#include <vector>

// A message object of the core, copied into Qt values so that it outlives
// the core's memory and can travel to the UI loop.
class MessageValue {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Array, Bytes, Invalid };

    MessageValue() = default;
    static MessageValue fromBool(bool v) { return MessageValue(v); }
    static MessageValue fromInt(qint64 v) { return MessageValue(v); }
    static MessageValue fromDouble(double v) { return MessageValue(v); }
    static MessageValue fromText(QString v) { return MessageValue(std::move(v)); }
    static MessageValue fromArray(std::vector<MessageValue> v) { return MessageValue(std::move(v)); }
    static MessageValue fromBytes(QByteArray v) { return MessageValue(std::move(v)); }
    // A message object that could not be read; the text says why.
    static MessageValue invalid(QString reason);

    // Deep copy of a message object; a null pointer or an unknown tag gives
    // an invalid value instead of failing here, so that the owner of the
    // port still gets an answer.
    static MessageValue fromObject(const MessageObject *object);

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isText() const { return kind() == Kind::Text; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isInvalid() const { return kind() == Kind::Invalid; }

    bool toBool() const { return std::get<bool>(m_value); }
    qint64 toInt() const { return std::get<qint64>(m_value); }
    double toDouble() const { return std::get<double>(m_value); }
    const QString &toText() const { return std::get<QString>(m_value); }
    const std::vector<MessageValue> &toArray() const { return std::get<std::vector<MessageValue>>(m_value); }
    std::vector<MessageValue> &toArray() { return std::get<std::vector<MessageValue>>(m_value); }
    const QByteArray &toBytes() const { return std::get<QByteArray>(m_value); }
    const QString &invalidReason() const { return std::get<Invalid>(m_value).reason; }

    // The kind's name, for type errors.
    QString kindName() const;
    // Printed as a list: [7], [1, code, message, null].
    QString toString() const;

private:
    struct Invalid {
        QString reason;
    };
    template <typename T>
    explicit MessageValue(T v) : m_value(std::move(v)) {}

    // Order follows Kind.
    std::variant<std::monostate, bool, qint64, double, QString, std::vector<MessageValue>, QByteArray, Invalid>
        m_value;
};
