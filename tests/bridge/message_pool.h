#pragma once

#include "wire_types.h"

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

// Message objects as a core would post them, including ones no sound core
// would build: arrays that hold themselves, absurd lengths, null elements.
// The pool owns every object and buffer it hands out; objects may be shared
// and linked after they were made.
class MessagePool {
public:
    MessagePool() = default;
    MessagePool(const MessagePool&) = delete;
    MessagePool& operator=(const MessagePool&) = delete;

    MessageObject* null();
    MessageObject* boolean(bool v);
    MessageObject* int32(int32_t v);
    MessageObject* int64(int64_t v);
    MessageObject* real(double v);
    // NUL-terminated copy of `text`; a null text pointer when `isNull`.
    MessageObject* text(const QByteArray& text, bool isNull = false);
    MessageObject* array(std::initializer_list<MessageObject*> items);
    MessageObject* array(std::vector<MessageObject*> items);
    // An array of `length` that has room for `slots` elements only (all
    // null until set): for lengths that lie.
    MessageObject* arrayWithLength(intptr_t length, size_t slots);
    MessageObject* typedData(const QByteArray& bytes);
    // Typed data whose length says `length` over a buffer of `bytes`.
    MessageObject* typedDataWithLength(intptr_t length, const QByteArray& bytes);
    // Lent typed data: `released` counts the calls of its release callback;
    // its length says `length` when given, else the buffer's size.
    MessageObject* external(const QByteArray& bytes, int* released, std::optional<intptr_t> length = std::nullopt);
    MessageObject* tag(int32_t type);
    // `depth` arrays, each holding the next; the innermost holds `leaf`.
    MessageObject* nested(size_t depth, MessageObject* leaf);

    // Element i of an array made here.
    static void set(MessageObject* array, size_t i, MessageObject* item);
    size_t size() const { return m_objects.size(); }

private:
    MessageObject* make(int32_t type);
    char* keep(const QByteArray& bytes);

    std::deque<MessageObject> m_objects;
    std::deque<std::vector<MessageObject*>> m_slots;
    std::deque<QByteArray> m_buffers;
};
