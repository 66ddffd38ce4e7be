// The 16-lane path of CxtMd5Lanes: each lane's message words fetched with a gather from
// its own pointer, the 64 steps of RFC 1321 on whole zmm vectors. This file alone is built
// with AVX-512 F (hash/CMakeLists.txt); CxtMd5Lanes runs it only where CxtCpuFeatures finds it.
#include <immintrin.h>

#include "CxtMd5Lanes.h"
#include "CxtMd5LanesSteps.h"

void CxtMd5Lanes::CompressAvx512(State& state, const unsigned char* const* data, size_t blocks) {
    // Lanes 0-7 and 8-15 gather through two vectors of 64-bit addresses.
    __m512i lo = _mm512_loadu_si512(data);
    __m512i hi = _mm512_loadu_si512(data + 8);
    const __m512i step = _mm512_set1_epi64(64);
    // The masked forms, with every lane on: the plain ones start from an undefined vector
    // the compiler warns about.
    const __m256i zero = _mm256_setzero_si256();
    const __m512i halves = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    __m512i a = _mm512_load_si512(state.word[0]);
    __m512i b = _mm512_load_si512(state.word[1]);
    __m512i c = _mm512_load_si512(state.word[2]);
    __m512i d = _mm512_load_si512(state.word[3]);
    for (size_t n = 0; n < blocks; ++n) {
        __m512i x[16];
        for (int w = 0; w < 16; ++w) {
            const __m512i offset = _mm512_set1_epi64(4 * w);
            const __m256i l =
                _mm512_mask_i64gather_epi32(zero, 0xFF, _mm512_add_epi64(lo, offset), nullptr, 1);
            const __m256i h =
                _mm512_mask_i64gather_epi32(zero, 0xFF, _mm512_add_epi64(hi, offset), nullptr, 1);
            x[w] = _mm512_permutex2var_epi64(_mm512_castsi256_si512(l), halves,
                                             _mm512_castsi256_si512(h));
        }
        const __m512i a0 = a, b0 = b, c0 = c, d0 = d;
#define F(x_, y_, z_) _mm512_ternarylogic_epi32(x_, y_, z_, 0xCA)
#define G(x_, y_, z_) _mm512_ternarylogic_epi32(z_, x_, y_, 0xCA)
#define H(x_, y_, z_) _mm512_ternarylogic_epi32(x_, y_, z_, 0x96)
#define I(x_, y_, z_) _mm512_ternarylogic_epi32(x_, y_, z_, 0x39)
#define STEP(f, a_, b_, c_, d_, k, s, t)                                                          \
    do {                                                                                          \
        const __m512i sum_ =                                                                      \
            _mm512_add_epi32(_mm512_add_epi32(a_, f(b_, c_, d_)),                                 \
                             _mm512_add_epi32(x[k], _mm512_set1_epi32(static_cast<int>(kT[t])))); \
        a_ = _mm512_add_epi32(b_, _mm512_mask_rol_epi32(sum_, 0xFFFF, sum_, s));                  \
    } while (false)
        CXT_MD5_ROUND1(STEP);
        CXT_MD5_ROUND2(STEP);
        CXT_MD5_ROUND3(STEP);
        CXT_MD5_ROUND4(STEP);
#undef STEP
#undef ROTL
#undef F
#undef G
#undef H
#undef I
        a = _mm512_add_epi32(a, a0);
        b = _mm512_add_epi32(b, b0);
        c = _mm512_add_epi32(c, c0);
        d = _mm512_add_epi32(d, d0);
        lo = _mm512_add_epi64(lo, step);
        hi = _mm512_add_epi64(hi, step);
    }
    _mm512_store_si512(state.word[0], a);
    _mm512_store_si512(state.word[1], b);
    _mm512_store_si512(state.word[2], c);
    _mm512_store_si512(state.word[3], d);
}
