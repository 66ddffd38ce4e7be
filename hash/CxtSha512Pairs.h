// SHA-512 two blocks at a time: the message schedule of both in ymm registers (the first
// block in the low lanes, the second in the high ones), worked out beside the rounds of the
// first block, which leave W + K of both in a table; the rounds of the second block then
// only read it. An odd last block runs in both lanes, its copy's rounds skipped.
//
// Included by the two files that build it for AVX2 and for AVX-512, each with its own
// instruction flags; everything here has internal linkage so that neither file's copy can
// stand in for the other's at link time. Sigma, given by each file, writes the schedule's
// small sigmas on four words the way its instruction set does best.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "CxtSha2Constants.h"

#define CXT_PAIRS_INLINE __attribute__((always_inline)) inline

namespace {
CXT_PAIRS_INLINE uint64_t PairRotr(uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

// Pins a partial sum, so that the compiler cannot regroup the sum it takes part in.
CXT_PAIRS_INLINE uint64_t PairPin(uint64_t x) {
    __asm__("" : "+r"(x));
    return x;
}

// One step. Each of the two chains from step to step, e to the new e and a to the new a,
// waits only on its big sigma and one add: d + h + W + K + Ch is summed while S1 is worked
// out, and T1 + Maj while S0 is, Maj(a, b, c) as (b & c) + (a & (b ^ c)), two disjoint
// parts, so that a waits on one and only. The pins keep those groupings: left to itself,
// the compiler adds S1 before Ch, a cycle more on every step (measured: 5% slower). T1 is
// the new e less d, one add fewer than summing it again.
CXT_PAIRS_INLINE void PairRound(uint64_t a, uint64_t b, uint64_t c, uint64_t& d, uint64_t e,
                                uint64_t f, uint64_t g, uint64_t& h, uint64_t wk) {
    const uint64_t s1 = PairRotr(e, 14) ^ PairRotr(e, 18) ^ PairRotr(e, 41);
    const uint64_t ch = (e & f) + (~e & g);
    const uint64_t dhk = d + h + wk;
    const uint64_t e1 = PairPin(dhk + ch) + s1;
    const uint64_t t1 = e1 - d;
    d = e1;
    const uint64_t s0 = PairRotr(a, 28) ^ PairRotr(a, 34) ^ PairRotr(a, 39);
    h = PairPin((t1 + (b & c)) + (a & (b ^ c))) + s0;
}

// K[t], K[t + 1] in both lanes.
CXT_PAIRS_INLINE __m256i PairK(int t) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCxtSha512K + t)));
}

// The ring x[0..7] holds the last sixteen words of each block, two per register; pair j is
// replaced by words u, u + 1 from pairs j, j + 1, j + 4, j + 5 and j + 7 (w[u - 16],
// w[u - 15], w[u - 7] and w[u - 2]), and W + K of both blocks goes to the table.
template <class Sigma>
CXT_PAIRS_INLINE void PairSchedule(__m256i* x, uint64_t* wk, int j, int u) {
    const __m256i xa = x[j & 7];
    const __m256i xb = x[(j + 1) & 7];
    const __m256i xe = x[(j + 4) & 7];
    const __m256i xf = x[(j + 5) & 7];
    const __m256i xh = x[(j + 7) & 7];
    const __m256i w =
        _mm256_add_epi64(_mm256_add_epi64(xa, Sigma::Small0(_mm256_alignr_epi8(xb, xa, 8))),
                         _mm256_add_epi64(_mm256_alignr_epi8(xf, xe, 8), Sigma::Small1(xh)));
    x[j & 7] = w;
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 2 * u), _mm256_add_epi64(w, PairK(u)));
}

// Sixteen steps from step t of block kLane (0 the first, 1 the second); with kSchedule,
// each pair of steps is followed by the schedule of a pair of words sixteen further on.
// W + K of step t + i is at wk[2t + 4(i / 2) + 2 kLane + i % 2]: each pair of steps fills
// four words, the first block's two then the second's.
template <class Sigma, int kLane, bool kSchedule>
CXT_PAIRS_INLINE void PairSixteen(int t, uint64_t& a, uint64_t& b, uint64_t& c, uint64_t& d,
                                  uint64_t& e, uint64_t& f, uint64_t& g, uint64_t& h, uint64_t* wk,
                                  __m256i* x) {
    // rk is a copy of wk the compiler cannot see through: otherwise it takes the words out
    // of the vector registers, which costs more than a load and keeps them live.
    const uint64_t* rk = wk + 2 * t;
    __asm__("" : "+r"(rk));
    auto after = [&](int j) {
        if constexpr (kSchedule) PairSchedule<Sigma>(x, wk, j, t + 16 + 2 * j);
    };
    constexpr int l = 2 * kLane;
    PairRound(a, b, c, d, e, f, g, h, rk[0 + l]);
    PairRound(h, a, b, c, d, e, f, g, rk[1 + l]);
    after(0);
    PairRound(g, h, a, b, c, d, e, f, rk[4 + l]);
    PairRound(f, g, h, a, b, c, d, e, rk[5 + l]);
    after(1);
    PairRound(e, f, g, h, a, b, c, d, rk[8 + l]);
    PairRound(d, e, f, g, h, a, b, c, rk[9 + l]);
    after(2);
    PairRound(c, d, e, f, g, h, a, b, rk[12 + l]);
    PairRound(b, c, d, e, f, g, h, a, rk[13 + l]);
    after(3);
    PairRound(a, b, c, d, e, f, g, h, rk[16 + l]);
    PairRound(h, a, b, c, d, e, f, g, rk[17 + l]);
    after(4);
    PairRound(g, h, a, b, c, d, e, f, rk[20 + l]);
    PairRound(f, g, h, a, b, c, d, e, rk[21 + l]);
    after(5);
    PairRound(e, f, g, h, a, b, c, d, rk[24 + l]);
    PairRound(d, e, f, g, h, a, b, c, rk[25 + l]);
    after(6);
    PairRound(c, d, e, f, g, h, a, b, rk[28 + l]);
    PairRound(b, c, d, e, f, g, h, a, rk[29 + l]);
    after(7);
}

CXT_PAIRS_INLINE void PairAddState(uint64_t* state, uint64_t& a, uint64_t& b, uint64_t& c,
                                   uint64_t& d, uint64_t& e, uint64_t& f, uint64_t& g,
                                   uint64_t& h) {
    a = state[0] += a;
    b = state[1] += b;
    c = state[2] += c;
    d = state[3] += d;
    e = state[4] += e;
    f = state[5] += f;
    g = state[6] += g;
    h = state[7] += h;
}

template <class Sigma>
CXT_PAIRS_INLINE void CompressPairs(uint64_t* state, const unsigned char* blocks, size_t count) {
    const __m256i bswap = _mm256_set_epi64x(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL,
                                            0x08090a0b0c0d0e0fLL, 0x0001020304050607LL);
    alignas(32) uint64_t wk[160];
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    __m256i x[8];
    while (count != 0) {
        const unsigned char* second = count >= 2 ? blocks + 128 : blocks;
        for (int i = 0; i < 8; ++i) {
            const __m256i m = _mm256_inserti128_si256(
                _mm256_castsi128_si256(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * i)), 1);
            x[i] = _mm256_shuffle_epi8(m, bswap);
            _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * i),
                               _mm256_add_epi64(x[i], PairK(2 * i)));
        }
        PairSixteen<Sigma, 0, true>(0, a, b, c, d, e, f, g, h, wk, x);
        PairSixteen<Sigma, 0, true>(16, a, b, c, d, e, f, g, h, wk, x);
        PairSixteen<Sigma, 0, true>(32, a, b, c, d, e, f, g, h, wk, x);
        PairSixteen<Sigma, 0, true>(48, a, b, c, d, e, f, g, h, wk, x);
        PairSixteen<Sigma, 0, false>(64, a, b, c, d, e, f, g, h, wk, x);
        PairAddState(state, a, b, c, d, e, f, g, h);
        if (count == 1) break;
        for (int t = 0; t < 80; t += 16) {
            PairSixteen<Sigma, 1, false>(t, a, b, c, d, e, f, g, h, wk, x);
        }
        PairAddState(state, a, b, c, d, e, f, g, h);
        blocks += 256;
        count -= 2;
    }
}
}  // namespace

#undef CXT_PAIRS_INLINE
