// Memory above 4 GiB for objects whose address travels through window data and message
// parameters: a pointer cut to 32 bits anywhere on the way then fails at once instead of
// working by luck because the heap happened to sit low.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace HighMemory {
// A block of at least `bytes` above 4 GiB in a 64-bit process; nullptr in a 32-bit one.
inline void* Allocate(size_t bytes) {
    if constexpr (sizeof(void*) < 8) {
        return nullptr;
    } else {
        for (uint64_t base = 0x500000000ull; base < 0x7F0000000000ull; base <<= 1) {
            void* block = VirtualAlloc(reinterpret_cast<void*>(base), bytes,
                                       MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
            if (block != nullptr) return block;
        }
        return nullptr;
    }
}

inline void Free(void* block) {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

inline bool IsAbove4GiB(const void* address) {
    return reinterpret_cast<uintptr_t>(address) > 0xFFFFFFFFull;
}
}  // namespace HighMemory
