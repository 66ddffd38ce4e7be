// CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320) in its register form: the
// caller owns the register, starts it at 0xFFFFFFFF, runs Update over the message's pieces and
// ends with its complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "CxtPathTable.h"

class CxtHashCRC32 {
public:
    // Runs the update step over data on a register (no start value, no complement).
    using UpdateFn = uint32_t (*)(uint32_t reg, const unsigned char* data, size_t length);
    using Path = CxtPath<UpdateFn>;

    // The update step through the path chosen for this processor.
    static uint32_t Update(uint32_t reg, const unsigned char* data, size_t length);

    // The update paths built into this program, best first: carry-less multiply folding on
    // zmm registers (x86-64 builds), then on xmm registers (x86 builds), then eight bytes per
    // step with eight tables, the portable one.
    static std::span<const Path> UpdatePaths();

    // One table step per byte: the plain method every path is held against.
    static uint32_t UpdateBytewise(uint32_t reg, const unsigned char* data, size_t length);

private:
    static uint32_t UpdateSliced(uint32_t reg, const unsigned char* data, size_t length);
    // CxtHashCRC32X86.cpp, built for x86 only.
    static uint32_t UpdateClmul(uint32_t reg, const unsigned char* data, size_t length);
    // CxtHashCRC32Avx512.cpp, built for x86-64 only; runs under 256 bytes go to UpdateClmul.
    static uint32_t UpdateVpclmul512(uint32_t reg, const unsigned char* data, size_t length);
};
