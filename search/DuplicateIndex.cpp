/*
 * Keeps an open-addressing hash table with linear probing, keyed by the 16-byte digests the entry
 * store holds at each slot's position. Slots come from the memory budget. The table doubles from
 * 1024 slots before it passes three quarters full, and Grow places every slot again by reading its
 * digest back from the store. FindOrInsert and Find probe the same way: they start at Place, step
 * by one, and compare tags before full digests.
 */
#include "DuplicateIndex.h"

#include <cstring>
#include <new>

#include "EntryStore.h"

namespace {
constexpr size_t kFirstTable = 1024;

// A digest is already evenly spread: its first bytes place it, the next ones tell most
// different digests apart without reading the entry.
size_t Place(const unsigned char* digest, size_t mask) {
    // memcpy reads the bytes unaligned; byte order changes only where a digest lands, not what is
    // found.
    uint64_t head;
    std::memcpy(&head, digest, sizeof head);
    return static_cast<size_t>(head) & mask;
}

uint32_t Tag(const unsigned char* digest) {
    uint32_t tag;
    std::memcpy(&tag, digest + 8, sizeof tag);
    return tag;
}
}  // namespace

DuplicateIndex::DuplicateIndex(const EntryStore& store, MemoryBudget& budget)
    : m_store(store), m_budget(budget) {}

DuplicateIndex::~DuplicateIndex() {
    Clear();
}

void DuplicateIndex::Grow() {
    const size_t capacity = m_capacity == 0 ? kFirstTable : m_capacity * 2;
    // The new table is made whole before the old one goes: a failure leaves the index as it
    // was.
    auto* table = static_cast<Slot*>(m_budget.Allocate(capacity * sizeof(Slot)));
    // groupId -1 marks a free slot; the tag of a free slot is never read.
    for (size_t i = 0; i < capacity; ++i) table[i] = Slot{0, -1};
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < m_capacity; ++i) {
        const Slot& slot = m_table[i];
        if (slot.groupId < 0) continue;
        // A slot holds no digest, so the store's digest at the group's position is read to place
        // it again.
        size_t at = Place(m_store.RawDigest(static_cast<size_t>(slot.groupId)), mask);
        while (table[at].groupId >= 0) at = (at + 1) & mask;
        table[at] = slot;
    }
    m_budget.Release(m_table, m_capacity * sizeof(Slot));
    m_table = table;
    m_capacity = capacity;
}

int32_t DuplicateIndex::FindOrInsert(int32_t position) {
    // An empty index grows to 1024 on its first insert. At 1024 slots, 768 keys still fit, since
    // 768*4 is not above 3072, and the 769th grows the table. So a free slot always remains and
    // the probe ends.
    if ((m_count + 1) * 4 > m_capacity * 3) Grow();
    const unsigned char* digest = m_store.RawDigest(static_cast<size_t>(position));
    const uint32_t tag = Tag(digest);
    const size_t mask = m_capacity - 1;
    for (size_t i = Place(digest, mask);; i = (i + 1) & mask) {
        Slot& slot = m_table[i];
        if (slot.groupId < 0) {
            slot = Slot{tag, position};
            ++m_count;
            return position;
        }
        // The tag spares most reads of the store; a matching tag is confirmed on all 16 bytes.
        if (slot.tag == tag &&
            std::memcmp(m_store.RawDigest(static_cast<size_t>(slot.groupId)), digest, 16) == 0)
            return slot.groupId;
    }
}

int32_t DuplicateIndex::Find(const unsigned char* digest) const {
    // An index never inserted into has no table; otherwise the load limit leaves a free slot that
    // ends the loop.
    if (m_capacity == 0) return -1;
    const uint32_t tag = Tag(digest);
    const size_t mask = m_capacity - 1;
    for (size_t i = Place(digest, mask);; i = (i + 1) & mask) {
        const Slot& slot = m_table[i];
        if (slot.groupId < 0) return -1;
        if (slot.tag == tag &&
            std::memcmp(m_store.RawDigest(static_cast<size_t>(slot.groupId)), digest, 16) == 0)
            return slot.groupId;
    }
}

void DuplicateIndex::Clear() {
    // The next FindOrInsert starts again from a table of 1024 slots.
    m_budget.Release(m_table, m_capacity * sizeof(Slot));
    m_table = nullptr;
    m_capacity = 0;
    m_count = 0;
}
