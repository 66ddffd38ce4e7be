// The duplicate index: from a digest to the group id of the first entry that showed it. A
// slot holds the entry's position and a few bytes of its digest, not the digest itself: the
// entry store has it, and is read only when those bytes match. So a key costs 8 bytes at
// most three quarters full, where a map of digest texts cost over 60.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MemoryBudget.h"

class EntryStore;

class DuplicateIndex {
public:
    DuplicateIndex(const EntryStore& store, MemoryBudget& budget);
    ~DuplicateIndex();
    DuplicateIndex(const DuplicateIndex&) = delete;
    DuplicateIndex& operator=(const DuplicateIndex&) = delete;

    // The group of an entry whose 16-byte digest the store holds at `position`: the
    // position of the first entry indexed with the same digest, or `position` itself, added,
    // when none was. Throws std::bad_alloc when the table cannot grow.
    int32_t FindOrInsert(int32_t position);
    // The group id of a digest, or -1 when no entry showed it.
    int32_t Find(const unsigned char* digest) const;
    size_t Size() const { return m_count; }
    void Clear();
    size_t HeldBytes() const { return m_capacity * sizeof(Slot); }

private:
    struct Slot {
        uint32_t tag;     // digest bytes 8 to 11
        int32_t groupId;  // -1: free
    };
    void Grow();

    const EntryStore& m_store;
    MemoryBudget& m_budget;
    Slot* m_table = nullptr;
    size_t m_capacity = 0;  // a power of two
    size_t m_count = 0;
};
