// An array that only grows, in chunks that never move: one thread appends, any thread may
// read the elements already published (the owner publishes a count with release order and
// readers load it with acquire order). Chunks come from a MemoryBudget, so a long search
// never copies what it holds to grow, never needs twice its size for a moment, and wastes at
// most one chunk.
//
// Chunk pointers sit in a two-level directory of fixed shape: 256 leaves of 512 chunks, each
// leaf made when first needed. Nothing a reader may be looking at is ever written again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "MemoryBudget.h"

template <class T, unsigned kChunkShift>
class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr size_t kChunk = size_t{1} << kChunkShift;
    static constexpr size_t kLeafChunks = 512;
    static constexpr size_t kLeaves = 256;
    // The directory's reach, cut to what size_t can count: on 32-bit builds 2^35 bytes of
    // names would wrap to 0 and refuse every append.
    static constexpr uint64_t kReach = uint64_t{kChunk} * kLeafChunks * kLeaves;
    static constexpr size_t kCapacity = kReach > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(kReach);

    explicit ChunkedArray(MemoryBudget& budget) : m_budget(budget) {}
    ~ChunkedArray() { Clear(); }
    ChunkedArray(const ChunkedArray&) = delete;
    ChunkedArray& operator=(const ChunkedArray&) = delete;

    size_t Size() const { return m_size; }

    // Appends a value; throws std::bad_alloc when no chunk can be had, or past kCapacity.
    T& Append(const T& value) {
        T* slot = Grow(1);
        *slot = value;
        return *slot;
    }
    // Room for `count` consecutive elements inside one chunk (count <= kChunk): the rest of
    // the current chunk is skipped when they do not fit. Returns the first; Size() is then
    // the position after them.
    T* Grow(size_t count) {
        if (count == 0 || count > kChunk) throw std::bad_alloc();
        const size_t used = m_size & (kChunk - 1);
        size_t start = m_size;
        if (used != 0 && used + count > kChunk) start = m_size - used + kChunk;
        if (start > kCapacity - count) throw std::bad_alloc();
        T* chunk = ChunkFor(start);
        m_size = start + count;
        return chunk + (start & (kChunk - 1));
    }

    // Forgets the last element appended with Append (never one a reader was shown).
    void DropLast() {
        if (m_size > 0) --m_size;
    }

    T& operator[](size_t index) { return Chunk(index)[index & (kChunk - 1)]; }
    const T& operator[](size_t index) const { return Chunk(index)[index & (kChunk - 1)]; }

    // Gives every chunk back.
    void Clear() {
        for (size_t leaf = 0; leaf < kLeaves; ++leaf) {
            T** chunks = m_leaves[leaf];
            if (chunks == nullptr) continue;
            for (size_t i = 0; i < kLeafChunks; ++i)
                m_budget.Release(chunks[i], kChunk * sizeof(T));
            m_budget.Release(chunks, kLeafChunks * sizeof(T*));
            m_leaves[leaf] = nullptr;
        }
        m_size = 0;
    }
    // Bytes held, directory included.
    size_t HeldBytes() const {
        size_t bytes = 0;
        for (T** const chunks : m_leaves) {
            if (chunks == nullptr) continue;
            bytes += kLeafChunks * sizeof(T*);
            for (size_t i = 0; i < kLeafChunks; ++i)
                if (chunks[i] != nullptr) bytes += kChunk * sizeof(T);
        }
        return bytes;
    }

private:
    T* Chunk(size_t index) const {
        const size_t chunk = index >> kChunkShift;
        return m_leaves[chunk / kLeafChunks][chunk % kLeafChunks];
    }
    T* ChunkFor(size_t index) {
        const size_t chunk = index >> kChunkShift;
        T**& leaf = m_leaves[chunk / kLeafChunks];
        if (leaf == nullptr) {
            leaf = static_cast<T**>(m_budget.Allocate(kLeafChunks * sizeof(T*)));
            std::memset(leaf, 0, kLeafChunks * sizeof(T*));
        }
        T*& block = leaf[chunk % kLeafChunks];
        if (block == nullptr) block = static_cast<T*>(m_budget.Allocate(kChunk * sizeof(T)));
        return block;
    }

    MemoryBudget& m_budget;
    T** m_leaves[kLeaves] = {};
    size_t m_size = 0;
};
