/*
 * Hands an async reply to BriskoPlatform's single-reply decoding.
 */
#include "brisko_call.h"

#include "brisko_platform.h"

MessageValue briskoSingleReply(MessageValue&& message)
{
    return BriskoPlatform::takeSingleReply(std::move(message));
}
