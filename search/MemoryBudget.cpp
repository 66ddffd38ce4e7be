#include "MemoryBudget.h"

#include <new>

void* MemoryBudget::Allocate(size_t bytes) {
    // Counted before it is taken, so that two threads never pass the limit together.
    size_t used = m_used.load(std::memory_order_relaxed);
    do {
        const size_t limit = Limit();
        if (used > limit || bytes > limit - used) throw std::bad_alloc();
    } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    try {
        return ::operator new(bytes);
    } catch (...) {
        m_used.fetch_sub(bytes, std::memory_order_relaxed);
        throw;
    }
}

void MemoryBudget::Release(void* block, size_t bytes) {
    if (block == nullptr) return;
    ::operator delete(block);
    m_used.fetch_sub(bytes, std::memory_order_relaxed);
}
