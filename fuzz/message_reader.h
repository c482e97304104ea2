#pragma once

#include "message_pool.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

// Reads the fuzzer's bytes as message objects: every kind of the tag table,
// arrays that name earlier objects (themselves and their outer arrays
// included, so cycles and sharing), chains of arrays up to a million and
// more deep, null elements, unknown tags, and lengths that no message may
// have (beyond every limit, or negative) over buffers that are small. Apart
// from those lengths every object is what it says, so that whatever reads
// one beyond its end is at fault.
class MessageReader {
public:
    // `millionDeep` is a chain of a million arrays, built once and shared by
    // every input: building one per input would take most of the time.
    MessageReader(const uint8_t* data, size_t size, MessagePool& pool, MessageObject* millionDeep);

    bool atEnd() const { return pos_ >= size_; }
    // The next byte, 0 once the input is used up.
    uint8_t byte();
    QByteArray bytes(size_t n);
    // One object, possibly a tree; null objects once the input is used up.
    MessageObject* read();

    // Lent typed data made so far, with the count of its hand-backs.
    struct Lent {
        const MessageObject* object;
        const int* released;
    };
    const std::vector<Lent>& lent() const { return lent_; }

private:
    MessageObject* readNode(int level);
    // How many values a copy of `object` makes, cycles cut where they close.
    size_t copiesOf(const MessageObject* object) const;

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    MessagePool& pool_;
    MessageObject* millionDeep_;
    std::vector<MessageObject*> named_;
    std::deque<int> released_;
    std::vector<Lent> lent_;
    size_t nodesLeft_ = 4096;
    size_t chainLeft_ = 4096;
    // Naming arrays again can make a small input copy a million values (the
    // limit of a message, which the tests reach); the fuzzer stays far below
    // that, where each input is quick.
    std::unordered_map<const MessageObject*, size_t> copies_;
    size_t copiesLeft_ = size_t(1) << 15;
};
