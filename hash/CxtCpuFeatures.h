// The processor features the engines' processor-specific paths need (CxtPathTable), read once
// with CPUID. Each bit stands for everything its paths use with it.
#pragma once

#include <cstdint>

class CxtCpuFeatures {
public:
    // SHA-1 and SHA-256 instructions (with the SSSE3 and SSE4.1 they are used with).
    static constexpr uint32_t kShaNi = 1u << 0;
    // Carry-less multiply (with SSE4.1).
    static constexpr uint32_t kPclmul = 1u << 1;
    // AVX2 and BMI2, with the operating system saving the AVX registers.
    static constexpr uint32_t kAvx2 = 1u << 2;
    // AVX-512 F and VL on top of kAvx2, with the operating system saving the mask and 512-bit
    // registers as well.
    static constexpr uint32_t kAvx512 = 1u << 3;
    // Carry-less multiply on whole zmm registers (VPCLMULQDQ) on top of kAvx512 and kPclmul.
    static constexpr uint32_t kVpclmul512 = 1u << 4;

    // The features this processor has, read at the first call.
    static uint32_t Present();
    // True when this processor has every feature of features.
    static bool Has(uint32_t features);

private:
    static uint32_t Detect();
};
