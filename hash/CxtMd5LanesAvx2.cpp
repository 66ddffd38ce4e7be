// The 8-lane path of CxtMd5Lanes: each lane's message words fetched with a gather from
// its own pointer, the 64 steps of RFC 1321 on whole ymm vectors. This file alone is built
// with AVX2 (hash/CMakeLists.txt); CxtMd5Lanes runs it only where CxtCpuFeatures finds it.
#include <immintrin.h>

#include "CxtMd5Lanes.h"
#include "CxtMd5LanesSteps.h"

void CxtMd5Lanes::CompressAvx2(State& state, const unsigned char* const* data, size_t blocks) {
    // Lanes 0-3 and 4-7 gather through two vectors of 64-bit addresses.
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 4));
    const __m256i step = _mm256_set1_epi64x(64);
    const __m256i ones = _mm256_set1_epi32(-1);
    __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[0]));
    __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[1]));
    __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[2]));
    __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[3]));
    for (size_t n = 0; n < blocks; ++n) {
        __m256i x[16];
        for (int w = 0; w < 16; ++w) {
            const __m256i offset = _mm256_set1_epi64x(4 * w);
            const __m128i l = _mm256_i64gather_epi32(static_cast<const int*>(nullptr),
                                                     _mm256_add_epi64(lo, offset), 1);
            const __m128i h = _mm256_i64gather_epi32(static_cast<const int*>(nullptr),
                                                     _mm256_add_epi64(hi, offset), 1);
            x[w] = _mm256_inserti128_si256(_mm256_castsi128_si256(l), h, 1);
        }
        const __m256i a0 = a, b0 = b, c0 = c, d0 = d;
#define F(x_, y_, z_) _mm256_xor_si256(z_, _mm256_and_si256(x_, _mm256_xor_si256(y_, z_)))
#define G(x_, y_, z_) _mm256_xor_si256(y_, _mm256_and_si256(z_, _mm256_xor_si256(x_, y_)))
#define H(x_, y_, z_) _mm256_xor_si256(_mm256_xor_si256(x_, y_), z_)
#define I(x_, y_, z_) _mm256_xor_si256(y_, _mm256_or_si256(x_, _mm256_xor_si256(z_, ones)))
#define ROTL(v, s) _mm256_or_si256(_mm256_slli_epi32(v, s), _mm256_srli_epi32(v, 32 - (s)))
#define STEP(f, a_, b_, c_, d_, k, s, t)                                                           \
    a_ = _mm256_add_epi32(                                                                         \
        b_,                                                                                        \
        ROTL(_mm256_add_epi32(_mm256_add_epi32(a_, f(b_, c_, d_)),                                 \
                              _mm256_add_epi32(x[k], _mm256_set1_epi32(static_cast<int>(kT[t])))), \
             s))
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
        a = _mm256_add_epi32(a, a0);
        b = _mm256_add_epi32(b, b0);
        c = _mm256_add_epi32(c, c0);
        d = _mm256_add_epi32(d, d0);
        lo = _mm256_add_epi64(lo, step);
        hi = _mm256_add_epi64(hi, step);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[0]), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[1]), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[2]), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[3]), d);
}
