// The heap a search's records may take. Every block they ask for is counted first, and a
// block past the limit fails as an allocation would (std::bad_alloc): a limit and a real
// shortage of memory end a search the same way, so the one path that handles them can be
// tested on any machine. Threads may take blocks at once (the walk's files and the folders
// listed ahead of it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class MemoryBudget {
public:
    static constexpr size_t kUnlimited = SIZE_MAX;

    explicit MemoryBudget(size_t limit = kUnlimited) : m_limit(limit) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // A block of at least `bytes`, aligned for any object; throws std::bad_alloc past the
    // limit or when the system has none.
    void* Allocate(size_t bytes);
    void Release(void* block, size_t bytes);
    size_t Used() const { return m_used.load(std::memory_order_relaxed); }
    size_t Limit() const { return m_limit.load(std::memory_order_relaxed); }
    void SetLimit(size_t limit) { m_limit.store(limit, std::memory_order_relaxed); }

private:
    std::atomic<size_t> m_limit;
    std::atomic<size_t> m_used{0};
};
