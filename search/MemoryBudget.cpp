#include "MemoryBudget.h"

#include <new>

void* MemoryBudget::Allocate(size_t bytes) {
    if (m_used > m_limit || bytes > m_limit - m_used) throw std::bad_alloc();
    void* block = ::operator new(bytes);
    m_used += bytes;
    return block;
}

void MemoryBudget::Release(void* block, size_t bytes) {
    if (block == nullptr) return;
    ::operator delete(block);
    m_used -= bytes;
}
