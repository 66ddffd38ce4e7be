// The buffering every block engine shares: complete the pending block, compress the whole
// blocks that follow where they lie in the caller's data, keep the rest pending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The message length of MD4 and MD5: a 64-bit count of bits in two words, low word first.
// Adds length bytes and returns the bytes that were pending in the 64-byte block before.
inline uint32_t CxtCountBits(uint32_t* count, uint32_t length) {
    const uint32_t pending = (count[0] >> 3) & 63;
    const uint32_t bits = length << 3;
    count[0] += bits;
    if (count[0] < bits) ++count[1];
    count[1] += length >> 29;
    return pending;
}

// pending is the number of bytes already in buffer (below BlockSize). compress(blocks,
// count) compresses count consecutive blocks.
template <size_t BlockSize, class Compress>
inline void CxtFeedBlocks(unsigned char* buffer, size_t pending, const unsigned char* in,
                          size_t length, Compress&& compress) {
    if (pending != 0) {
        const size_t room = BlockSize - pending;
        if (length < room) {
            std::memcpy(buffer + pending, in, length);
            return;
        }
        std::memcpy(buffer + pending, in, room);
        compress(static_cast<const unsigned char*>(buffer), size_t{1});
        in += room;
        length -= room;
    }
    const size_t blocks = length / BlockSize;
    if (blocks != 0) compress(in, blocks);
    in += blocks * BlockSize;
    length -= blocks * BlockSize;
    if (length != 0) std::memcpy(buffer, in, length);
}

// Pads the pending bytes of an MD-style 64-byte block: byte 0x80, zeros, room for the
// 8 length bytes at 56..63 (filled by the caller before the last compression). Compresses
// an extra block when the pending bytes leave no room for the length.
template <size_t BlockSize, size_t LengthBytes, class Compress>
inline void CxtPadBlock(unsigned char* buffer, size_t pending, Compress&& compress) {
    buffer[pending++] = 0x80;
    if (pending > BlockSize - LengthBytes) {
        std::memset(buffer + pending, 0, BlockSize - pending);
        compress(static_cast<const unsigned char*>(buffer), size_t{1});
        pending = 0;
    }
    std::memset(buffer + pending, 0, BlockSize - LengthBytes - pending);
}
