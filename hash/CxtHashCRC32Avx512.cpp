// CRC-32 by carry-less multiply folding on whole zmm registers: four of them (256 bytes)
// folded per step, four times the reach of the xmm path. This file alone is built with
// AVX-512 and VPCLMULQDQ (hash/CMakeLists.txt), and its row of CxtHashCRC32's path table
// needs them.
#include <immintrin.h>

#include "CxtHashCRC32.h"

namespace {
inline __m512i Load512(const unsigned char* p) {
    return _mm512_loadu_si512(p);
}

// Each 128-bit lane of x carried forward by the distance k is made for (the low qword of k
// holds x^(d+32) mod P, the high one x^(d-32) mod P, reflected), plus the data it lands on.
inline __m512i Fold512(__m512i x, __m512i k, __m512i data) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                     _mm512_clmulepi64_epi128(x, k, 0x11), data, 0x96);
}

inline __m128i Fold128(__m128i x, __m128i k, __m128i data) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

// The zero-masked forms, with every lane on: the plain ones start from an undefined vector
// the compiler warns about.
inline __m512i Constant(long long low, long long high) {
    return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi64x(high, low));
}

template <int kLane>
inline __m128i Lane(__m512i x) {
    return _mm512_maskz_extracti32x4_epi32(0xF, x, kLane);
}

// length is a multiple of 16, at least 256.
uint32_t Fold(uint32_t reg, const unsigned char* p, size_t length) {
    const __m512i k2048 = Constant(0x11542778aLL, 0x1322d1430LL);
    const __m512i k512 = Constant(0x154442bd4LL, 0x1c6e41596LL);
    const __m128i k384 = _mm_set_epi64x(0x174359406LL, 0x03db1ecdcLL);
    const __m128i k256 = _mm_set_epi64x(0x15a546366LL, 0x0f1da05aaLL);
    const __m128i k128 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m512i x0 = _mm512_xor_si512(Load512(p),
                                  _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
    __m512i x1 = Load512(p + 64);
    __m512i x2 = Load512(p + 128);
    __m512i x3 = Load512(p + 192);
    p += 256;
    length -= 256;
    while (length >= 256) {
        x0 = Fold512(x0, k2048, Load512(p));
        x1 = Fold512(x1, k2048, Load512(p + 64));
        x2 = Fold512(x2, k2048, Load512(p + 128));
        x3 = Fold512(x3, k2048, Load512(p + 192));
        p += 256;
        length -= 256;
    }
    x0 = Fold512(x0, k512, x1);
    x0 = Fold512(x0, k512, x2);
    x0 = Fold512(x0, k512, x3);
    while (length >= 64) {
        x0 = Fold512(x0, k512, Load512(p));
        p += 64;
        length -= 64;
    }

    // The four lanes into the last one, each carried the distance between them.
    __m128i x = Fold128(Lane<0>(x0), k384, Lane<3>(x0));
    x = Fold128(Lane<1>(x0), k256, x);
    x = Fold128(Lane<2>(x0), k128, x);
    while (length >= 16) {
        x = Fold128(x, k128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        p += 16;
        length -= 16;
    }

    // 128 bits to 64, then to 32, then the Barrett reduction.
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, k128, 0x10), _mm_srli_si128(x, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00),
                      _mm_srli_si128(x, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}
}  // namespace

uint32_t CxtHashCRC32::UpdateVpclmul512(uint32_t reg, const unsigned char* data, size_t length) {
    // Shorter runs gain nothing from the wide registers.
    if (length < 256) return UpdateClmul(reg, data, length);
    const size_t folded = length & ~size_t{15};
    reg = Fold(reg, data, folded);
    return UpdateSliced(reg, data + folded, length - folded);
}
