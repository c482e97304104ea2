/*
 * Builds message objects in shapes a core could post, valid or not, and keeps every object,
 * element table and byte buffer alive for the pool's lifetime. Each builder asks make for a fresh
 * object in m_objects, fills its value union for the type, and points into storage it adds to
 * m_slots or m_buffers. Those deques only ever grow at the back, which leaves earlier elements
 * where they are, so every pointer handed out stays valid until the pool is destroyed.
 */
#include "message_pool.h"

namespace {

// The release callback of external: the first argument is ignored and peer is the int* given to
// external, raised by one per call.
void countRelease(void*, void* peer)
{
    ++*static_cast<int*>(peer);
}

} // namespace

MessageObject* MessagePool::make(int32_t type)
{
    // A deque's emplace_back moves none of the existing objects, so pointers returned earlier stay
    // valid.
    MessageObject& o = m_objects.emplace_back();
    o = MessageObject {};
    o.type = type;
    return &o;
}

// The stored copy lives in m_buffers, so the returned pointer lasts as long as the pool.
char* MessagePool::keep(const QByteArray& bytes)
{
    // QByteArray keeps a NUL after its bytes.
    return m_buffers.emplace_back(bytes).data();
}

MessageObject* MessagePool::null()
{
    return make(kMessageNull);
}

MessageObject* MessagePool::boolean(bool v)
{
    MessageObject* o = make(kMessageBool);
    o->value.as_bool = v;
    return o;
}

MessageObject* MessagePool::int32(int32_t v)
{
    MessageObject* o = make(kMessageInt32);
    o->value.as_int32 = v;
    return o;
}

MessageObject* MessagePool::int64(int64_t v)
{
    MessageObject* o = make(kMessageInt64);
    o->value.as_int64 = v;
    return o;
}

MessageObject* MessagePool::real(double v)
{
    MessageObject* o = make(kMessageDouble);
    o->value.as_double = v;
    return o;
}

MessageObject* MessagePool::text(const QByteArray& text, bool isNull)
{
    MessageObject* o = make(kMessageString);
    // A null text stores no buffer at all, while an empty text still gets a one-byte NUL buffer.
    o->value.as_string = isNull ? nullptr : keep(text);
    return o;
}

MessageObject* MessagePool::array(std::initializer_list<MessageObject*> items)
{
    return array(std::vector<MessageObject*>(items));
}

MessageObject* MessagePool::array(std::vector<MessageObject*> items)
{
    MessageObject* o = make(kMessageArray);
    std::vector<MessageObject*>& slots = m_slots.emplace_back(std::move(items));
    o->value.as_array.length = intptr_t(slots.size());
    // An empty array has length 0 and a null values pointer, never a pointer into an empty vector.
    o->value.as_array.values = slots.empty() ? nullptr : slots.data();
    return o;
}

MessageObject* MessagePool::arrayWithLength(intptr_t length, size_t slots)
{
    MessageObject* o = make(kMessageArray);
    // Only `slots` entries exist whatever `length` says, so a length of 100 with 2 slots gives
    // indexes 0 and 1 that can be set.
    std::vector<MessageObject*>& room = m_slots.emplace_back(slots, nullptr);
    o->value.as_array.length = length;
    o->value.as_array.values = room.empty() ? nullptr : room.data();
    return o;
}

void MessagePool::set(MessageObject* array, size_t i, MessageObject* item)
{
    // No bounds check: i must be below the slots the array was made with.
    array->value.as_array.values[i] = item;
}

MessageObject* MessagePool::typedData(const QByteArray& bytes)
{
    return typedDataWithLength(bytes.size(), bytes);
}

MessageObject* MessagePool::typedDataWithLength(intptr_t length, const QByteArray& bytes)
{
    MessageObject* o = make(kMessageTypedData);
    o->value.as_typed_data.type = 2; // bytes
    o->value.as_typed_data.length = length;
    o->value.as_typed_data.values = reinterpret_cast<const uint8_t*>(keep(bytes));
    return o;
}

MessageObject* MessagePool::external(const QByteArray& bytes, int* released, std::optional<intptr_t> length)
{
    MessageObject* o = make(kMessageExternalTypedData);
    MessageExternalTypedData& d = o->value.as_external_typed_data;
    d.type = 2;
    // A given length replaces the buffer size even when it is larger, which is how a lying length
    // is built.
    d.length = length ? *length : intptr_t(bytes.size());
    d.data = reinterpret_cast<uint8_t*>(keep(bytes));
    d.peer = released;
    // Without a counter no callback is installed.
    d.callback = released ? &countRelease : nullptr;
    return o;
}

MessageObject* MessagePool::tag(int32_t type)
{
    return make(type);
}

MessageObject* MessagePool::nested(size_t depth, MessageObject* leaf)
{
    MessageObject* inner = leaf;
    // Depth 0 returns leaf itself; depth 2 gives [[leaf]] and adds two objects to the pool.
    for (size_t i = 0; i < depth; ++i)
        inner = array({inner});
    return inner;
}
