#pragma once

#include "wire_abi.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

// A value the core answers with, before it becomes a message object.
class CoreValue {
public:
    struct Int32 {
        int32_t v;
    };
    // A message object with a bare tag and no value: lets tests send tags
    // the UI must reject.
    struct BareTag {
        int32_t tag;
    };
    struct Bytes {
        QByteArray data;
    };

    CoreValue() = default;
    CoreValue(std::nullptr_t) { }
    CoreValue(bool v) :
        value_(v) { }
    CoreValue(int v) :
        value_(qint64(v)) { }
    CoreValue(qint64 v) :
        value_(v) { }
    CoreValue(quint64 v) :
        value_(qint64(v)) { }
    CoreValue(double v) :
        value_(v) { }
    CoreValue(Int32 v) :
        value_(v) { }
    CoreValue(BareTag v) :
        value_(v) { }
    CoreValue(Bytes v) :
        value_(std::move(v)) { }
    CoreValue(const char* v) :
        value_(QString::fromUtf8(v)) { }
    CoreValue(QString v) :
        value_(std::move(v)) { }
    CoreValue(std::vector<CoreValue> v) :
        value_(std::move(v)) { }
    static CoreValue list(const QStringList& texts);

    // The notation tests use for raw answers: JSON null, bool, string,
    // array; integral numbers as int64, others as double; {"i32": n} as an
    // int32, {"tag": n} as a bare tag, {"bytes": "hex"} as typed data.
    static CoreValue fromJson(const QJsonValue& json);
    static CoreValue fromJsonText(const QByteArray& text);

    // A new message object tree, in one block; release it with
    // freeObject, given the root.
    MessageObject* toObject() const;
    static void freeObject(MessageObject* object);

private:
    struct Layout;
    struct Block {
        MessageObject* objects;
        MessageObject** pointers;
        char* bytes;
        const Layout* layout;
        size_t text = 0;
    };
    void measure(Layout& layout) const;
    MessageObject* fill(Block& block) const;

    std::variant<std::monostate, bool, qint64, double, Int32, BareTag, Bytes, QString, std::vector<CoreValue>> value_;
};
