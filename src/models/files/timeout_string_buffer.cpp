/*
 * The pause is timed from construction too. Example: "a" then "a" within 1500 ms returns next and
 * keeps "a", while "a" then "b" builds "ab".
 */
#include "timeout_string_buffer.h"

TimeoutStringBuffer::TimeoutStringBuffer(std::function<qint64()> now) :
    now_(std::move(now)),
    last_(now_())
{
}

ListSearchAction TimeoutStringBuffer::input(const QString& character)
{
    const QString c = character.toLower();
    const qint64 now = now_();
    if (now - last_ > pauseMs) {
        buffer_ = c;
        last_ = now;
        return ListSearchAction::search;
    }
    last_ = now;
    if (c == buffer_)
        return ListSearchAction::next;
    buffer_ += c;
    return ListSearchAction::search;
}
