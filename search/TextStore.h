// Byte strings appended one after another in chunks that never move, each behind its length:
// a name costs its bytes and one or two more, not a string object and a heap block. One
// thread adds; any thread may read a text whose reference it was given after publication
// (see ChunkedArray).
#pragma once

#include <cstdint>
#include <string_view>

#include "ChunkedArray.h"

class TextStore {
public:
    explicit TextStore(MemoryBudget& budget) : m_bytes(budget), m_large(budget), m_budget(budget) {}
    ~TextStore() { Clear(); }
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // The reference of the stored copy; throws std::bad_alloc when no room can be had.
    uint64_t Add(std::string_view text);
    std::string_view Get(uint64_t reference) const;
    void Clear();
    size_t HeldBytes() const { return m_bytes.HeldBytes() + m_large.HeldBytes() + m_largeBytes; }

private:
    // Texts longer than a chunk can hold (a folder some thousand levels deep) get a block of
    // their own; their references have the top bit set.
    static constexpr uint64_t kLarge = uint64_t{1} << 63;
    struct Large {
        char* text;
        size_t size;
    };

    ChunkedArray<char, 18> m_bytes;
    ChunkedArray<Large, 6> m_large;
    MemoryBudget& m_budget;
    size_t m_largeBytes = 0;
};
