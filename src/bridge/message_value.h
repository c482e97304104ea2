#pragma once

#include "wire_types.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <variant>
#include <vector>

// A message object of the core, copied into Qt values so that it outlives
// the core's memory and can travel to the UI loop.
class MessageValue {
public:
    enum class Kind { Null,
                      Bool,
                      Int,
                      Double,
                      Text,
                      Array,
                      Bytes,
                      Invalid };

    // What one message may hold. Real messages are a few levels deep and far
    // smaller; the bounds keep a broken or hostile core from overflowing the
    // stack of the thread that posts, from making the copy take forever (an
    // array that holds itself, or the same array many times over) and from
    // asking for more than a Qt 5 container can hold.
    struct Limits {
        // Qt 5 containers hold at most INT_MAX bytes, their header included.
        static constexpr qint64 kContainerBytes = std::numeric_limits<int>::max() - 64;

        int maxDepth = 128;
        // Values in the whole message, arrays and their elements included.
        qint64 maxValues = qint64(1) << 20;
        // Bytes of one typed data, and of all texts and typed data together.
        qint64 maxBytes = kContainerBytes;
        // UTF-8 bytes of one text: each becomes at most one UTF-16 unit.
        qint64 maxTextBytes = kContainerBytes / 2;
    };

    // A buffer that the core lent with a message (external typed data), to
    // be handed back once the message is accepted.
    struct Release {
        void (*callback)(void* runtimeData, void* peer);
        void* peer;
    };

    MessageValue() = default;
    static MessageValue fromBool(bool v) { return MessageValue(v); }
    static MessageValue fromInt(qint64 v) { return MessageValue(v); }
    static MessageValue fromDouble(double v) { return MessageValue(v); }
    static MessageValue fromText(QString v) { return MessageValue(std::move(v)); }
    static MessageValue fromArray(std::vector<MessageValue> v) { return MessageValue(std::move(v)); }
    static MessageValue fromBytes(QByteArray v) { return MessageValue(std::move(v)); }
    // A message object that could not be read; the text says why.
    static MessageValue invalid(QString reason);

    // Deep copy of a message object. A null pointer, an unknown tag, a cycle,
    // anything beyond `limits` and a failed allocation give an invalid value
    // instead of failing here, so that the owner of the port still gets an
    // answer; nothing is thrown. The lent buffers met on the way are listed
    // in `releases` (each once) and not handed back: the caller does that
    // when it accepts the message.
    static MessageValue fromObject(const MessageObject* object, const Limits& limits,
                                   std::vector<Release>& releases) noexcept;
    // As above, with the default limits; lent buffers are handed back at
    // once when the copy succeeds.
    static MessageValue fromObject(const MessageObject* object) noexcept;
    static void release(const std::vector<Release>& releases) noexcept;

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isText() const { return kind() == Kind::Text; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isInvalid() const { return kind() == Kind::Invalid; }

    bool toBool() const { return std::get<bool>(value_); }
    qint64 toInt() const { return std::get<qint64>(value_); }
    double toDouble() const { return std::get<double>(value_); }
    const QString& toText() const { return std::get<QString>(value_); }
    const std::vector<MessageValue>& toArray() const { return std::get<std::vector<MessageValue>>(value_); }
    std::vector<MessageValue>& toArray() { return std::get<std::vector<MessageValue>>(value_); }
    const QByteArray& toBytes() const { return std::get<QByteArray>(value_); }
    const QString& invalidReason() const { return std::get<Invalid>(value_).reason; }

    // The kind's name, for type errors.
    QString kindName() const;
    // Printed as a list: [7], [1, code, message, null].
    QString toString() const;

private:
    struct Invalid {
        QString reason;
    };
    static MessageValue invalidNoThrow(const char* reason) noexcept;
    template <typename T>
    explicit MessageValue(T v) :
        value_(std::move(v)) { }

    // Order follows Kind.
    std::variant<std::monostate, bool, qint64, double, QString, std::vector<MessageValue>, QByteArray, Invalid>
        value_;
};
