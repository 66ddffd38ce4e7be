// CRC-32 by carry-less multiply folding; this file alone is built with PCLMULQDQ and SSE4.1
// (hash/CMakeLists.txt), and its row of CxtHashCRC32's path table needs them.
#include <immintrin.h>

#include "CxtHashCRC32.h"

namespace {
inline __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x times x^(128k+32) and x^(128k-32) (the two halves of k), plus the data it lands on.
inline __m128i Fold(__m128i x, __m128i k, __m128i data) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

// Folding constants for the reflected polynomial: x^(512+32), x^(512-32) mod P for the
// four-lane fold; x^(128+32), x^(128-32) for the one-lane fold; x^64 mod P; and the
// Barrett pair (floor(x^64 / P), P). length is a multiple of 16, at least 64.
uint32_t FoldClmul(uint32_t reg, const unsigned char* p, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x1 = Load(p + 16);
    __m128i x2 = Load(p + 32);
    __m128i x3 = Load(p + 48);
    p += 64;
    length -= 64;

    while (length >= 64) {
        x0 = Fold(x0, k1k2, Load(p));
        x1 = Fold(x1, k1k2, Load(p + 16));
        x2 = Fold(x2, k1k2, Load(p + 32));
        x3 = Fold(x3, k1k2, Load(p + 48));
        p += 64;
        length -= 64;
    }
    x0 = Fold(x0, k3k4, x1);
    x0 = Fold(x0, k3k4, x2);
    x0 = Fold(x0, k3k4, x3);
    while (length >= 16) {
        x0 = Fold(x0, k3k4, Load(p));
        p += 16;
        length -= 16;
    }

    // 128 bits to 64, then to 32, then the Barrett reduction.
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x0, k3k4, 0x10), _mm_srli_si128(x0, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00),
                      _mm_srli_si128(x, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}
}  // namespace

uint32_t CxtHashCRC32::UpdateClmul(uint32_t reg, const unsigned char* data, size_t length) {
    if (length >= 64) {
        const size_t folded = length & ~size_t{15};
        reg = FoldClmul(reg, data, folded);
        data += folded;
        length -= folded;
    }
    return UpdateSliced(reg, data, length);
}
