// The 16-lane path of CxtMd5Lanes: each lane's block loaded whole and the 16 x 16 words
// turned so that vector w holds word w of every lane (shuffles cost less than the 32
// gathers per block they replace), then the 64 steps of RFC 1321 on whole zmm vectors. This file
// alone is built with AVX-512 F (hash/CMakeLists.txt), and its row of CxtMd5Lanes's path
// table needs it.
#include <immintrin.h>

#include "CxtMd5Lanes.h"
#include "CxtMd5LanesSteps.h"

namespace {
// The masked forms with every lane on: the plain ones start from an undefined vector the
// compiler warns about.
constexpr __mmask16 kAll = 0xFFFF;
inline __m512i UnpackLo32(__m512i a, __m512i b) {
    return _mm512_mask_unpacklo_epi32(a, kAll, a, b);
}
inline __m512i UnpackHi32(__m512i a, __m512i b) {
    return _mm512_mask_unpackhi_epi32(a, kAll, a, b);
}
inline __m512i UnpackLo64(__m512i a, __m512i b) {
    return _mm512_mask_unpacklo_epi64(a, 0xFF, a, b);
}
inline __m512i UnpackHi64(__m512i a, __m512i b) {
    return _mm512_mask_unpackhi_epi64(a, 0xFF, a, b);
}
// Parts 0 and 2 of a, then of b (even); parts 1 and 3 (odd).
inline __m512i EvenParts(__m512i a, __m512i b) {
    return _mm512_mask_shuffle_i32x4(a, kAll, a, b, 0x88);
}
inline __m512i OddParts(__m512i a, __m512i b) {
    return _mm512_mask_shuffle_i32x4(a, kAll, a, b, 0xDD);
}

// Rows r[0..15] of 16 words become columns: afterwards r[w] holds word w of every row, row
// i in element i.
inline void Transpose(__m512i r[16]) {
    __m512i t[16];
    // Pairs of rows interleaved by words, then by pairs of words: each 128-bit part of
    // r[4g + j] holds word 4p + j (p the part) of rows 4g..4g+3.
    for (int i = 0; i < 16; i += 2) {
        t[i] = UnpackLo32(r[i], r[i + 1]);
        t[i + 1] = UnpackHi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 16; i += 4) {
        r[i] = UnpackLo64(t[i], t[i + 2]);
        r[i + 1] = UnpackHi64(t[i], t[i + 2]);
        r[i + 2] = UnpackLo64(t[i + 1], t[i + 3]);
        r[i + 3] = UnpackHi64(t[i + 1], t[i + 3]);
    }
    // Then the 128-bit parts gathered in two moves of whole parts.
    for (int i = 0; i < 4; ++i) {
        t[i] = EvenParts(r[i], r[i + 4]);
        t[i + 4] = OddParts(r[i], r[i + 4]);
        t[i + 8] = EvenParts(r[i + 8], r[i + 12]);
        t[i + 12] = OddParts(r[i + 8], r[i + 12]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = EvenParts(t[i], t[i + 8]);
        r[i + 8] = OddParts(t[i], t[i + 8]);
        r[i + 4] = EvenParts(t[i + 4], t[i + 12]);
        r[i + 12] = OddParts(t[i + 4], t[i + 12]);
    }
}
}  // namespace

void CxtMd5Lanes::CompressAvx512(State& state, const unsigned char* const* data, size_t blocks) {
    __m512i a = _mm512_load_si512(state.word[0]);
    __m512i b = _mm512_load_si512(state.word[1]);
    __m512i c = _mm512_load_si512(state.word[2]);
    __m512i d = _mm512_load_si512(state.word[3]);
    for (size_t n = 0; n < blocks; ++n) {
        __m512i x[16];
        for (int lane = 0; lane < 16; ++lane) x[lane] = _mm512_loadu_si512(data[lane] + 64 * n);
        Transpose(x);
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
    }
    _mm512_store_si512(state.word[0], a);
    _mm512_store_si512(state.word[1], b);
    _mm512_store_si512(state.word[2], c);
    _mm512_store_si512(state.word[3], d);
}
