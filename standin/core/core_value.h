#pragma once

#include "wire_abi.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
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
    // A text already in UTF-8, as the wire carries it: a reply of megabytes
    // written so goes into the tree as it is.
    struct Utf8 {
        QByteArray text;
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
    CoreValue(Utf8 v) :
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

    // Room that message trees are written into one after the other: a tree
    // written there stays valid until the next one is. It keeps the size
    // of the largest tree so far, up to kKept, so a stream of replies
    // allocates nothing once it has grown.
    class Scratch {
    public:
        static constexpr size_t kKept = 64 * 1024;
        void* take(size_t size);
        // Gives back room beyond kKept, once the tree in it is done with.
        void trim();

    private:
        // Not cleared when made: a tree of megabytes is written over it
        // whole.
        std::unique_ptr<std::max_align_t[]> memory_;
        size_t units_ = 0;
    };
    // The tree written into `scratch`; as a successful reply, [0, value],
    // when `asSuccess`.
    MessageObject* toObjectIn(Scratch& scratch, bool asSuccess) const;

private:
    struct Layout;
    MessageObject* writeTree(void* memory, const Layout& layout, bool asSuccess) const;
    struct Block {
        MessageObject* objects;
        MessageObject** pointers;
        char* bytes;
        const Layout* layout;
        size_t text = 0;
    };
    void measure(Layout& layout) const;
    MessageObject* fill(Block& block) const;

    std::variant<std::monostate, bool, qint64, double, Int32, BareTag, Bytes, Utf8, QString, std::vector<CoreValue>> value_;
};
