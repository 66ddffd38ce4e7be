#include "CxtCpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool CxtCpuFeatures::HasShaNi() {
    return Get().shaNi;
}

bool CxtCpuFeatures::HasPclmul() {
    return Get().pclmul;
}

bool CxtCpuFeatures::HasAvx2() {
    return Get().avx2;
}

bool CxtCpuFeatures::HasAvx512() {
    return Get().avx512;
}

bool CxtCpuFeatures::HasVpclmul512() {
    return Get().vpclmul512;
}

const CxtCpuFeatures::Flags& CxtCpuFeatures::Get() {
    static const Flags flags = Detect();
    return flags;
}

CxtCpuFeatures::Flags CxtCpuFeatures::Detect() {
    Flags flags;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0) return flags;
    const unsigned maxLeaf = a;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return flags;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    const bool pclmul = (c & bit_PCLMUL) != 0;
    const bool osxsave = (c & bit_OSXSAVE) != 0;
    const bool avx = (c & bit_AVX) != 0;
    flags.pclmul = pclmul && sse41;
    bool ymmSaved = false;
    bool zmmSaved = false;
    if (osxsave && avx) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymmSaved = (lo & 0x6) == 0x6;
        // Opmask, upper halves of zmm0-15 and zmm16-31.
        zmmSaved = ymmSaved && (lo & 0xE0) == 0xE0;
    }
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        flags.shaNi = (b & bit_SHA) != 0 && ssse3 && sse41;
        flags.avx2 = (b & bit_AVX2) != 0 && (b & bit_BMI2) != 0 && ymmSaved;
        flags.avx512 = flags.avx2 && (b & bit_AVX512F) != 0 && (b & bit_AVX512VL) != 0 && zmmSaved;
        // Leaf 7 ECX bit 10; spelt out, older cpuid.h lacks a name for it.
        const bool vpclmulqdq = (c & (1u << 10)) != 0;
        flags.vpclmul512 = flags.avx512 && flags.pclmul && vpclmulqdq;
    }
#endif
    return flags;
}
