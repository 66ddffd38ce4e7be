// The processor features the engines choose their fast paths by, read once with CPUID.
#pragma once

class CxtCpuFeatures {
public:
    // SHA-1 and SHA-256 instructions (with the SSSE3 and SSE4.1 they are used with).
    static bool HasShaNi();
    // Carry-less multiply (with SSE4.1).
    static bool HasPclmul();
    // AVX2 and BMI2, with the operating system saving the AVX registers.
    static bool HasAvx2();
    // AVX-512 F and VL on top of HasAvx2, with the operating system saving the mask and
    // 512-bit registers as well.
    static bool HasAvx512();
    // Carry-less multiply on whole zmm registers (VPCLMULQDQ) on top of HasAvx512 and
    // HasPclmul.
    static bool HasVpclmul512();

private:
    struct Flags {
        bool shaNi = false;
        bool pclmul = false;
        bool avx2 = false;
        bool avx512 = false;
        bool vpclmul512 = false;
    };
    static const Flags& Get();
    static Flags Detect();
};
