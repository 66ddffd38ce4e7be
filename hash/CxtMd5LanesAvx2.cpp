// The 8-lane path of CxtMd5Lanes: each lane's block loaded whole and turned, 8 x 8 words
// at a time, so that vector w holds word w of every lane (shuffles cost less than the 32
// gathers per block they replace), then the 64 steps of RFC 1321 on whole ymm vectors. This file
// alone is built with AVX2 (hash/CMakeLists.txt), and its row of CxtMd5Lanes's path table
// needs it.
#include <immintrin.h>

#include "CxtMd5Lanes.h"
#include "CxtMd5LanesSteps.h"

namespace {
// Rows r[0..7] of 8 words become columns: afterwards r[w] holds word w of every row, row i
// in element i.
inline void Transpose(__m256i r[8]) {
    __m256i t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    // Each 128-bit half of r[4g + j] holds word 4h + j (h the half) of rows 4g..4g+3.
    for (int i = 0; i < 8; i += 4) {
        r[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        r[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        r[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        r[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int j = 0; j < 4; ++j) {
        t[j] = _mm256_permute2x128_si256(r[j], r[j + 4], 0x20);
        t[j + 4] = _mm256_permute2x128_si256(r[j], r[j + 4], 0x31);
    }
    for (int i = 0; i < 8; ++i) r[i] = t[i];
}
}  // namespace

void CxtMd5Lanes::CompressAvx2(State& state, const unsigned char* const* data, size_t blocks) {
    const __m256i ones = _mm256_set1_epi32(-1);
    __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[0]));
    __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[1]));
    __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[2]));
    __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(state.word[3]));
    for (size_t n = 0; n < blocks; ++n) {
        __m256i x[16];
        for (int half = 0; half < 2; ++half) {
            __m256i* words = x + 8 * half;
            for (int lane = 0; lane < 8; ++lane)
                words[lane] = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(data[lane] + 64 * n + 32 * half));
            Transpose(words);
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
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[0]), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[1]), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[2]), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(state.word[3]), d);
}
