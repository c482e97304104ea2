/*
 * Turns fuzzer bytes into trees of message objects drawn from a MessagePool. byte and bytes
 * consume the input and pad with zeros once it runs short, and readNode picks a kind from each
 * kind byte. Every array it reads is pushed onto named_ before its elements, so a later
 * back-reference can point at an earlier array or at an enclosing one, which yields both sharing
 * and cycles. copies_ and copiesLeft_ limit how many values such references can expand to, while
 * nodesLeft_, chainLeft_ and kReaderDepth bound the work done per input. Lent buffers each get a
 * counter in a deque, whose references survive growth, and are recorded in lent_ for later checks.
 */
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
// Used in case 13 over a four-byte buffer, so every length claims far more bytes than exist.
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
// When the chain's first byte equals this mark, the shared deep chain is returned instead of a new
// one.
constexpr uint8_t kMillionMark = 0xA5;

} // namespace

MessageReader::MessageReader(const uint8_t* data, size_t size, MessagePool& pool, MessageObject* millionDeep) :
    data_(data), size_(size), pool_(pool), millionDeep_(millionDeep)
{
}

uint8_t MessageReader::byte()
{
    // Past the end it returns 0 and pos_ stays put.
    return atEnd() ? 0 : data_[pos_++];
}

QByteArray MessageReader::bytes(size_t n)
{
    // Clamps n to what is left; taking the min with pos_ first keeps the subtraction from
    // wrapping. With size 10, pos 8 and n 255, two bytes are returned.
    n = std::min(n, size_ - std::min(pos_, size_));
    QByteArray out(reinterpret_cast<const char*>(data_ + pos_), int(n));
    pos_ += n;
    return out;
}

size_t MessageReader::copiesOf(const MessageObject* object) const
{
    // Scalars count one; so does an array still being read, which only an
    // array inside it can name: a cycle, refused where it closes.
    const auto it = copies_.find(object);
    return it == copies_.end() ? 1 : it->second;
}

MessageObject* MessageReader::read()
{
    return readNode(0);
}

MessageObject* MessageReader::readNode(int level)
{
    // Past the end, after 4096 nodes, or below depth 64, a null object stands in, so each input
    // does bounded work.
    if (atEnd() || nodesLeft_ == 0 || level > kReaderDepth)
        return pool_.null();
    --nodesLeft_;
    const uint8_t kind = byte();
    switch (kind % 16) {
    case 0:
        return pool_.null();
    case 1:
        return pool_.boolean(byte() & 1);
    case 2: {
        int32_t v = 0;
        const QByteArray b = bytes(sizeof v);
        // After a short read only the available bytes are copied, and the rest of v keeps its
        // zero.
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return pool_.int32(v);
    }
    case 3: {
        int64_t v = 0;
        const QByteArray b = bytes(sizeof v);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return pool_.int64(v);
    }
    case 4: {
        double v = 0;
        const QByteArray b = bytes(sizeof v);
        std::memcpy(&v, b.constData(), size_t(b.size()));
        return pool_.real(v);
    }
    case 5:
        return pool_.text(bytes(byte()));
    case 6:
        return pool_.text({}, true);
    case 7: {
        // An array has 0 to 5 elements.
        const size_t n = byte() % 6;
        MessageObject* array = pool_.arrayWithLength(intptr_t(n), n);
        // Named before its elements are read, so that they can name it.
        named_.push_back(array);
        // Counts the array itself plus each element's count; an element that names this
        // still-unfinished array counts 1. Two scalar elements give 3.
        size_t copies = 1;
        for (size_t i = 0; i < n; ++i) {
            MessageObject* item = readNode(level + 1);
            MessagePool::set(array, i, item);
            copies += copiesOf(item);
        }
        copies_[array] = copies;
        return array;
    }
    case 8:
        return pool_.typedData(bytes(byte()));
    case 9: {
        // A counter starting at 0 for each lent buffer; the pool gets its address, and checkLent
        // later reads how many times the buffer went back.
        int* released = &released_.emplace_back(0);
        MessageObject* o = pool_.external(bytes(byte()), released);
        lent_.push_back(Lent {o, released});
        return o;
    }
    case 10: {
        if (named_.empty())
            return pool_.null();
        // Two bytes give an index from 0 to 65535, taken modulo the number of named arrays.
        MessageObject* named = named_[(size_t(byte()) << 8 | byte()) % named_.size()];
        // Naming an array again copies it again: within the budget only.
        const size_t copies = copiesOf(named);
        // When the copy would overrun the remaining budget of 32768 values, a null stands in and
        // the budget is left unchanged.
        if (copies > copiesLeft_)
            return pool_.null();
        copiesLeft_ -= copies;
        return named;
    }
    case 11: {
        // Around the limit of 128, or the shared chain a million deep.
        if (byte() == kMillionMark)
            return millionDeep_;
        // The depth is 1 to 256, cut down to the chain budget that remains: a byte of 127 gives
        // 128, but only 100 if 100 levels are left, and 0 once all 4096 are spent.
        const size_t depth = std::min(1 + size_t(byte()), chainLeft_);
        chainLeft_ -= depth;
        MessageObject* leaf = readNode(level + 1);
        MessageObject* chain = pool_.nested(depth, leaf);
        copies_[chain] = depth + copiesOf(leaf);
        return chain;
    }
    case 12: {
        // The claimed length comes from the table, but storage holds only one element, and only
        // element 0 is set.
        MessageObject* array = pool_.arrayWithLength(kArrayLengths[byte() % std::size(kArrayLengths)], 1);
        MessageObject* item = readNode(level + 1);
        MessagePool::set(array, 0, item);
        copies_[array] = 1 + copiesOf(item);
        return array;
    }
    case 13: {
        const intptr_t length = kByteLengths[byte() % std::size(kByteLengths)];
        // The low bit picks a lent external buffer or plain typed data; either way only four real
        // bytes back the claimed length.
        if (byte() & 1) {
            int* released = &released_.emplace_back(0);
            MessageObject* o = pool_.external("abcd", released, length);
            lent_.push_back(Lent {o, released});
            return o;
        }
        return pool_.typedDataWithLength(length, "abcd");
    }
    case 14:
        // Bit 0x10 of the kind byte picks a positive tag from 9 to 264; otherwise the tag is
        // negative, from -1 to -256.
        return pool_.tag(kind & 0x10 ? int32_t(9 + byte()) : -int32_t(1 + byte()));
    default:
        // Kind 15 gives a null pointer instead of a null object, which arrays then hold as null
        // elements.
        return nullptr;
    }
}
