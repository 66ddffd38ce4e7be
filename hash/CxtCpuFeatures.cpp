/*
 * Reads the processor's features once through CPUID and XGETBV and serves them as a mask of
 * CxtCpuFeatures bits. Present caches the result of Detect, so detection runs only at the first
 * call. On builds that are not x86, Detect finds nothing and the mask stays 0.
 */
#include "CxtCpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

uint32_t CxtCpuFeatures::Present() {
    // The language initialises this once, even with several threads calling, and later calls only
    // read it.
    static const uint32_t present = Detect();
    return present;
}

bool CxtCpuFeatures::Has(uint32_t features) {
    // Every requested bit must be present: Has(kAvx2 | kPclmul) is false on a processor with only
    // kPclmul, and Has(0) is true.
    return (Present() & features) == features;
}

uint32_t CxtCpuFeatures::Detect() {
    uint32_t present = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 0 returns the highest standard leaf in a. A failed call leaves the mask empty.
    if (__get_cpuid(0, &a, &b, &c, &d) == 0) return present;
    const unsigned maxLeaf = a;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return present;
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    const bool pclmul = (c & bit_PCLMUL) != 0 && sse41;
    const bool osxsave = (c & bit_OSXSAVE) != 0;
    const bool avx = (c & bit_AVX) != 0;
    if (pclmul) present |= kPclmul;
    bool ymmSaved = false;
    bool zmmSaved = false;
    if (osxsave && avx) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        // XCR0 bits 1 and 2 mean the operating system saves xmm and ymm state.
        ymmSaved = (lo & 0x6) == 0x6;
        // Opmask, upper halves of zmm0-15 and zmm16-31.
        zmmSaved = ymmSaved && (lo & 0xE0) == 0xE0;
    }
    // Leaf 7 is read only when leaf 0 reports it; otherwise SHA, AVX2 and AVX-512 stay off.
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        if ((b & bit_SHA) != 0 && ssse3 && sse41) present |= kShaNi;
        const bool avx2 = (b & bit_AVX2) != 0 && (b & bit_BMI2) != 0 && ymmSaved;
        // Each level requires the one below it, so kAvx512 is never set without kAvx2.
        const bool avx512 = avx2 && (b & bit_AVX512F) != 0 && (b & bit_AVX512VL) != 0 && zmmSaved;
        // Leaf 7 ECX bit 10; spelt out, older cpuid.h lacks a name for it.
        const bool vpclmulqdq = (c & (1u << 10)) != 0;
        if (avx2) present |= kAvx2;
        if (avx512) present |= kAvx512;
        if (avx512 && pclmul && vpclmulqdq) present |= kVpclmul512;
    }
#endif
    return present;
}
