/*
 * Keeps texts in a chunked byte array, each behind its length written as base-128 digits, and
 * gives back the offset of that length as the text's reference. A text that would not fit in one
 * chunk with its length gets a block of its own from the memory budget, listed in m_large, and its
 * reference is its index there with the top bit set. Get tells the two kinds apart by that bit.
 * Clear gives the blocks back to the budget before emptying both arrays.
 */
#include "TextStore.h"

#include <cstring>

namespace {
// A length as base-128 digits, low first, the high bit of each byte saying another follows.
size_t PutLength(unsigned char* out, uint64_t length) {
    // For 300 (0x12C) the loop writes 0xAC (low seven bits 0x2C with the high bit set), then 300
    // >> 7 = 2 is written as 0x02: two bytes. A length below 128 takes one byte, and a 64-bit
    // length at most ten, so the ten-byte prefix always has room.
    size_t n = 0;
    while (length >= 0x80) {
        out[n++] = static_cast<unsigned char>(length | 0x80);
        length >>= 7;
    }
    out[n++] = static_cast<unsigned char>(length);
    return n;
}
}  // namespace

uint64_t TextStore::Add(std::string_view text) {
    unsigned char prefix[10];
    const size_t prefixSize = PutLength(prefix, text.size());
    const size_t total = prefixSize + text.size();
    // The test counts the prefix too, so a text that would fit a chunk alone but not with its
    // length also goes to a block of its own.
    if (total > decltype(m_bytes)::kChunk) {
        char* block = static_cast<char*>(m_budget.Allocate(text.size()));
        std::memcpy(block, text.data(), text.size());
        try {
            m_large.Append(Large{block, text.size()});
        } catch (...) {
            m_budget.Release(block, text.size());
            throw;
        }
        m_largeBytes += text.size();
        return kLarge | (m_large.Size() - 1);
    }
    char* out = m_bytes.Grow(total);
    std::memcpy(out, prefix, prefixSize);
    if (!text.empty()) std::memcpy(out + prefixSize, text.data(), text.size());
    // Grow gives room for the whole prefix and text, so the reference is the offset where the
    // prefix starts.
    return m_bytes.Size() - total;
}

std::string_view TextStore::Get(uint64_t reference) const {
    if ((reference & kLarge) != 0) {
        const Large& large = m_large[static_cast<size_t>(reference & ~kLarge)];
        return std::string_view(large.text, large.size);
    }
    // A text never spans two chunks, so its bytes follow its length in one block.
    const char* at = &m_bytes[static_cast<size_t>(reference)];
    uint64_t length = 0;
    unsigned shift = 0;
    for (;;) {
        // Decoding 0xAC then 0x02 gives 0x2C | (2 << 7) = 300; the byte without the high bit ends
        // the length, and the text starts right after it.
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) break;
        shift += 7;
    }
    return std::string_view(at, static_cast<size_t>(length));
}

void TextStore::Clear() {
    // Each large block is given back to the budget before the list forgets it; m_bytes and m_large
    // then give back their own chunks.
    for (size_t i = 0; i < m_large.Size(); ++i) m_budget.Release(m_large[i].text, m_large[i].size);
    m_largeBytes = 0;
    m_large.Clear();
    m_bytes.Clear();
}
