#include "message_reader.h"

#include "message_value.h"

#include <cstring>
#include <limits>

namespace {

// Beyond every limit of a message, or negative.
const intptr_t kArrayLengths[] = {
    (intptr_t(1) << 20) + 1,
    intptr_t(1) << 31,
    intptr_t(1) << 40,
    std::numeric_limits<intptr_t>::max(),
    -1,
    std::numeric_limits<intptr_t>::min(),
};
const intptr_t kByteLengths[] = {
    intptr_t(MessageValue::Limits::kContainerBytes) + 1,
    (intptr_t(1) << 31) + 16,
    (intptr_t(1) << 32) + 3,
    std::numeric_limits<intptr_t>::max(),
    -1,
    std::numeric_limits<intptr_t>::min(),
};

// How deep the reader itself recurses; deeper nesting comes from chains.
constexpr int kReaderDepth = 64;
constexpr uint8_t kMillionMark = 0xA5;

} // namespace

MessageReader::MessageReader(const uint8_t* data, size_t size, MessagePool& pool, MessageObject* millionDeep) :
    m_data(data), m_size(size), m_pool(pool), m_millionDeep(millionDeep)
{
}

uint8_t MessageReader::byte()
{
    return atEnd() ? 0 : m_data[m_pos++];
}

QByteArray MessageReader::bytes(size_t n)
{
    n = std::min(n, m_size - std::min(m_pos, m_size));
    QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), int(n));
    m_pos += n;
    return out;
}

size_t MessageReader::copiesOf(const MessageObject* object) const
{
    // Scalars count one; so does an array still being read, which only an
    // array inside it can name: a cycle, refused where it closes.
    const auto it = m_copies.find(object);
    return it == m_copies.end() ? 1 : it->second;
}

MessageObject* MessageReader::read()
{
    return readNode(0);
}

MessageObject* MessageReader::readNode(int level)
{
    if (atEnd() || m_nodesLeft == 0 || level > kReaderDepth)
        return m_pool.null();
    --m_nodesLeft;
    const uint8_t kind = byte();
    switch (kind % 16) {
    case 0:
        return m_pool.null();
    case 1:
        return m_pool.boolean(byte() & 1);
    case 2: {
        int32_t v = 0;
        const QByteArray b = bytes(sizeof v);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return m_pool.int32(v);
    }
    case 3: {
        int64_t v = 0;
        const QByteArray b = bytes(sizeof v);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return m_pool.int64(v);
    }
    case 4: {
        double v = 0;
        const QByteArray b = bytes(sizeof v);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return m_pool.real(v);
    }
    case 5:
        return m_pool.text(bytes(byte()));
    case 6:
        return m_pool.text({}, true);
    case 7: {
        const size_t n = byte() % 6;
        MessageObject* array = m_pool.arrayWithLength(intptr_t(n), n);
        // Named before its elements are read, so that they can name it.
        m_named.push_back(array);
        size_t copies = 1;
        for (size_t i = 0; i < n; ++i) {
            MessageObject* item = readNode(level + 1);
            MessagePool::set(array, i, item);
            copies += copiesOf(item);
        }
        m_copies[array] = copies;
        return array;
    }
    case 8:
        return m_pool.typedData(bytes(byte()));
    case 9: {
        int* released = &m_released.emplace_back(0);
        MessageObject* o = m_pool.external(bytes(byte()), released);
        m_lent.push_back(Lent {o, released});
        return o;
    }
    case 10: {
        if (m_named.empty())
            return m_pool.null();
        MessageObject* named = m_named[(size_t(byte()) << 8 | byte()) % m_named.size()];
        // Naming an array again copies it again: within the budget only.
        const size_t copies = copiesOf(named);
        if (copies > m_copiesLeft)
            return m_pool.null();
        m_copiesLeft -= copies;
        return named;
    }
    case 11: {
        // Around the limit of 128, or the shared chain a million deep.
        if (byte() == kMillionMark)
            return m_millionDeep;
        const size_t depth = std::min(1 + size_t(byte()), m_chainLeft);
        m_chainLeft -= depth;
        MessageObject* leaf = readNode(level + 1);
        MessageObject* chain = m_pool.nested(depth, leaf);
        m_copies[chain] = depth + copiesOf(leaf);
        return chain;
    }
    case 12: {
        MessageObject* array = m_pool.arrayWithLength(kArrayLengths[byte() % std::size(kArrayLengths)], 1);
        MessageObject* item = readNode(level + 1);
        MessagePool::set(array, 0, item);
        m_copies[array] = 1 + copiesOf(item);
        return array;
    }
    case 13: {
        const intptr_t length = kByteLengths[byte() % std::size(kByteLengths)];
        if (byte() & 1) {
            int* released = &m_released.emplace_back(0);
            MessageObject* o = m_pool.external("abcd", released, length);
            m_lent.push_back(Lent {o, released});
            return o;
        }
        return m_pool.typedDataWithLength(length, "abcd");
    }
    case 14:
        return m_pool.tag(kind & 0x10 ? int32_t(9 + byte()) : -int32_t(1 + byte()));
    default:
        return nullptr;
    }
}
