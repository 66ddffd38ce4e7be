#include "CxtHashSHA2.h"

#include "CxtBlockFeed.h"
#include "CxtBytes.h"
#include "CxtCpuFeatures.h"
#include "CxtDefs.h"
#include "CxtFileIO.h"
#include "CxtReadLoop.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CXT_X86 1
#endif

namespace {
alignas(16) constexpr uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint64_t kK512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

constexpr uint32_t kInit256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint64_t kInit384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                  0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                  0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
constexpr uint64_t kInit512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                  0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                  0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// What SHA-256 and SHA-384/512 differ in: the word, the round constants and count, and
// the rotations of the four sigma functions.
struct Sha256Words {
    using Word = uint32_t;
    static constexpr int kRounds = 64;
    static constexpr const Word* kK = kK256;
    static Word Load(const unsigned char* p) { return CxtLoadBE32(p); }
    static Word S0(Word x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
    static Word S1(Word x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
    static Word s0(Word x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
    static Word s1(Word x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
};
struct Sha512Words {
    using Word = uint64_t;
    static constexpr int kRounds = 80;
    static constexpr const Word* kK = kK512;
    static Word Load(const unsigned char* p) { return CxtLoadBE64(p); }
    static Word S0(Word x) { return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39); }
    static Word S1(Word x) { return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41); }
    static Word s0(Word x) { return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7); }
    static Word s1(Word x) { return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6); }
};
}  // namespace

// One step of either compression; the eight working values rotate their roles through
// the sixteen written-out steps of a pass, so nothing is moved between steps.
#define SHA2_STEP(S0, S1, a, b, c, d, e, f, g, h, k, w)              \
    {                                                                \
        const auto t1 = h + S1(e) + (g ^ (e & (f ^ g))) + (k) + (w); \
        const auto t2 = S0(a) + ((a & b) | (c & (a | b)));           \
        d += t1;                                                     \
        h = t1 + t2;                                                 \
    }
#define SHA2_SIXTEEN(STEP, i)             \
    STEP(a, b, c, d, e, f, g, h, i + 0);  \
    STEP(h, a, b, c, d, e, f, g, i + 1);  \
    STEP(g, h, a, b, c, d, e, f, i + 2);  \
    STEP(f, g, h, a, b, c, d, e, i + 3);  \
    STEP(e, f, g, h, a, b, c, d, i + 4);  \
    STEP(d, e, f, g, h, a, b, c, i + 5);  \
    STEP(c, d, e, f, g, h, a, b, i + 6);  \
    STEP(b, c, d, e, f, g, h, a, i + 7);  \
    STEP(a, b, c, d, e, f, g, h, i + 8);  \
    STEP(h, a, b, c, d, e, f, g, i + 9);  \
    STEP(g, h, a, b, c, d, e, f, i + 10); \
    STEP(f, g, h, a, b, c, d, e, i + 11); \
    STEP(e, f, g, h, a, b, c, d, i + 12); \
    STEP(d, e, f, g, h, a, b, c, i + 13); \
    STEP(c, d, e, f, g, h, a, b, i + 14); \
    STEP(b, c, d, e, f, g, h, a, i + 15)

namespace {
template <class Words>
void CompressPortable(typename Words::Word* state, const unsigned char* blocks, size_t count) {
    using Word = typename Words::Word;
    for (; count != 0; --count, blocks += 16 * sizeof(Word)) {
        Word w[16];
        for (int i = 0; i < 16; ++i) w[i] = Words::Load(blocks + sizeof(Word) * i);
        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];
        // The schedule rolls in place over the sixteen words of w.
#define FIRST(a, b, c, d, e, f, g, h, i) \
    SHA2_STEP(Words::S0, Words::S1, a, b, c, d, e, f, g, h, Words::kK[i], w[i])
#define NEXT(a, b, c, d, e, f, g, h, i)                                                      \
    w[(i)&15] += Words::s1(w[((i)-2) & 15]) + w[((i)-7) & 15] + Words::s0(w[((i)-15) & 15]); \
    SHA2_STEP(Words::S0, Words::S1, a, b, c, d, e, f, g, h, Words::kK[i], w[(i)&15])
        SHA2_SIXTEEN(FIRST, 0);
        for (int i = 16; i < Words::kRounds; i += 16) {
            SHA2_SIXTEEN(NEXT, i);
        }
#undef FIRST
#undef NEXT
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}
}  // namespace

void CxtHashSHA2::Compress256Portable(uint32_t* state, const unsigned char* blocks, size_t count) {
    CompressPortable<Sha256Words>(state, blocks, count);
}

void CxtHashSHA2::Compress512Portable(uint64_t* state, const unsigned char* blocks, size_t count) {
    CompressPortable<Sha512Words>(state, blocks, count);
}
#undef SHA2_STEP
#undef SHA2_SIXTEEN

#ifdef CXT_X86
__attribute__((target("sha,sse4.1,ssse3"))) static void CompressShaNiBlocks(
    uint32_t* state, const unsigned char* blocks, size_t count) {
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions want the state as ABEF and CDGH.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i s1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
    s1 = _mm_blend_epi16(s1, tmp, 0xF0);
    __m128i m0, m1, m2, m3, msg;

#define K(g) _mm_load_si128(reinterpret_cast<const __m128i*>(kK256 + 4 * (g)))
#define LOAD(m, i) \
    m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * (i))), mask)
#define ROUNDS_A(w, g)            \
    msg = _mm_add_epi32(w, K(g)); \
    s1 = _mm_sha256rnds2_epu32(s1, s0, msg)
#define ROUNDS_B()                      \
    msg = _mm_shuffle_epi32(msg, 0x0E); \
    s0 = _mm_sha256rnds2_epu32(s0, s1, msg)
    // Group g runs four steps; sha256msg2 (with the word from alignr) finishes the words
    // of group g + 1, sha256msg1 starts those of group g + 3.
#define GROUP(g, wcur, wprev, wnext, wold)                         \
    ROUNDS_A(wcur, g);                                             \
    tmp = _mm_alignr_epi8(wcur, wprev, 4);                         \
    wnext = _mm_sha256msg2_epu32(_mm_add_epi32(wnext, tmp), wcur); \
    ROUNDS_B();                                                    \
    wold = _mm_sha256msg1_epu32(wold, wcur)

    for (; count != 0; --count, blocks += 64) {
        const __m128i s0Save = s0;
        const __m128i s1Save = s1;

        LOAD(m0, 0);
        ROUNDS_A(m0, 0);
        ROUNDS_B();
        LOAD(m1, 1);
        ROUNDS_A(m1, 1);
        ROUNDS_B();
        m0 = _mm_sha256msg1_epu32(m0, m1);
        LOAD(m2, 2);
        ROUNDS_A(m2, 2);
        ROUNDS_B();
        m1 = _mm_sha256msg1_epu32(m1, m2);
        LOAD(m3, 3);
        GROUP(3, m3, m2, m0, m2);
        GROUP(4, m0, m3, m1, m3);
        GROUP(5, m1, m0, m2, m0);
        GROUP(6, m2, m1, m3, m1);
        GROUP(7, m3, m2, m0, m2);
        GROUP(8, m0, m3, m1, m3);
        GROUP(9, m1, m0, m2, m0);
        GROUP(10, m2, m1, m3, m1);
        GROUP(11, m3, m2, m0, m2);
        GROUP(12, m0, m3, m1, m3);
        // 13 and 14: no more sha256msg1; 15: no schedule work left.
        ROUNDS_A(m1, 13);
        tmp = _mm_alignr_epi8(m1, m0, 4);
        m2 = _mm_sha256msg2_epu32(_mm_add_epi32(m2, tmp), m1);
        ROUNDS_B();
        ROUNDS_A(m2, 14);
        tmp = _mm_alignr_epi8(m2, m1, 4);
        m3 = _mm_sha256msg2_epu32(_mm_add_epi32(m3, tmp), m2);
        ROUNDS_B();
        ROUNDS_A(m3, 15);
        ROUNDS_B();

        s0 = _mm_add_epi32(s0, s0Save);
        s1 = _mm_add_epi32(s1, s1Save);
    }
#undef K
#undef LOAD
#undef ROUNDS_A
#undef ROUNDS_B
#undef GROUP
    // Back from ABEF and CDGH to A..H.
    tmp = _mm_shuffle_epi32(s0, 0x1B);
    s1 = _mm_shuffle_epi32(s1, 0xB1);
    s0 = _mm_blend_epi16(tmp, s1, 0xF0);
    s1 = _mm_alignr_epi8(s1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}
#endif

#if defined(__x86_64__)
// SHA-512 two blocks at a time: the message schedule of both in ymm registers (the first
// block in the low lanes, the second in the high ones), worked out beside the rounds of the
// first block, which leave W + K of both in a table; the rounds of the second block then
// only read it. An odd last block runs in both lanes, its copy's rounds skipped.
//
// The round's sums are grouped so that neither chain need wait on more than its big sigma
// and one add: d + h + W + K + Ch is summed while S1 is worked out, and
// Maj(a, b, c) = (a & (b ^ c)) + (b & c), two disjoint parts, is ready before S0. (The
// compiler may regroup them; measured, the grouping is no slower than the plain one.)
#define PAIR_ROUND(a, b, c, d, e, f, g, h, wk)                                      \
    {                                                                               \
        const uint64_t hk = h + (wk);                                               \
        const uint64_t s1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41); \
        const uint64_t ch = (e & f) + (~e & g);                                     \
        const uint64_t t1 = (hk + ch) + s1;                                         \
        d = ((d + hk) + ch) + s1;                                                   \
        const uint64_t s0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39); \
        const uint64_t maj = (a & (b ^ c)) + (b & c);                               \
        h = (maj + t1) + s0;                                                        \
    }
// W + K of step i of the sixteen from rk (step t of the block at wk + 2t, t even) for the
// first (lane 0) or the second (lane 1) block: each pair of steps fills four words, the
// first block's two then the second's. rk is a copy of wk the compiler cannot see through:
// otherwise it takes the words out of the vector registers, which costs more than a load
// and keeps them live.
#define PAIR_WK(i, lane) rk[4 * ((i) / 2) + 2 * (lane) + ((i)&1)]
// Sixteen steps; AFTER(j, u) follows steps t + 2j and t + 2j + 1 (u = t + 16 + 2j).
#define PAIR_SIXTEEN(t, lane, AFTER)                           \
    {                                                          \
        const uint64_t* rk = wk + 2 * (t);                     \
        __asm__("" : "+r"(rk));                                \
        PAIR_ROUND(a, b, c, d, e, f, g, h, PAIR_WK(0, lane));  \
        PAIR_ROUND(h, a, b, c, d, e, f, g, PAIR_WK(1, lane));  \
        AFTER(0, (t) + 16);                                    \
        PAIR_ROUND(g, h, a, b, c, d, e, f, PAIR_WK(2, lane));  \
        PAIR_ROUND(f, g, h, a, b, c, d, e, PAIR_WK(3, lane));  \
        AFTER(1, (t) + 18);                                    \
        PAIR_ROUND(e, f, g, h, a, b, c, d, PAIR_WK(4, lane));  \
        PAIR_ROUND(d, e, f, g, h, a, b, c, PAIR_WK(5, lane));  \
        AFTER(2, (t) + 20);                                    \
        PAIR_ROUND(c, d, e, f, g, h, a, b, PAIR_WK(6, lane));  \
        PAIR_ROUND(b, c, d, e, f, g, h, a, PAIR_WK(7, lane));  \
        AFTER(3, (t) + 22);                                    \
        PAIR_ROUND(a, b, c, d, e, f, g, h, PAIR_WK(8, lane));  \
        PAIR_ROUND(h, a, b, c, d, e, f, g, PAIR_WK(9, lane));  \
        AFTER(4, (t) + 24);                                    \
        PAIR_ROUND(g, h, a, b, c, d, e, f, PAIR_WK(10, lane)); \
        PAIR_ROUND(f, g, h, a, b, c, d, e, PAIR_WK(11, lane)); \
        AFTER(5, (t) + 26);                                    \
        PAIR_ROUND(e, f, g, h, a, b, c, d, PAIR_WK(12, lane)); \
        PAIR_ROUND(d, e, f, g, h, a, b, c, PAIR_WK(13, lane)); \
        AFTER(6, (t) + 28);                                    \
        PAIR_ROUND(c, d, e, f, g, h, a, b, PAIR_WK(14, lane)); \
        PAIR_ROUND(b, c, d, e, f, g, h, a, PAIR_WK(15, lane)); \
        AFTER(7, (t) + 30);                                    \
    }
// K[t], K[t + 1] in both lanes.
#define PAIR_K(t) \
    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kK512 + (t))))
// The ring x[0..7] holds the last sixteen words of each block, two per register; pair j is
// replaced by words u, u + 1 from pairs j, j + 1, j + 4, j + 5 and j + 7 (w[u - 16],
// w[u - 15], w[u - 7] and w[u - 2]), and W + K of both blocks goes to the table.
#define PAIR_SCHEDULE(j, u)                                                                     \
    {                                                                                           \
        const __m256i xa = x[(j)&7];                                                            \
        const __m256i xb = x[((j) + 1) & 7];                                                    \
        const __m256i xe = x[((j) + 4) & 7];                                                    \
        const __m256i xf = x[((j) + 5) & 7];                                                    \
        const __m256i xh = x[((j) + 7) & 7];                                                    \
        const __m256i w =                                                                       \
            _mm256_add_epi64(_mm256_add_epi64(xa, PAIR_SIGMA0(_mm256_alignr_epi8(xb, xa, 8))),  \
                             _mm256_add_epi64(_mm256_alignr_epi8(xf, xe, 8), PAIR_SIGMA1(xh))); \
        x[(j)&7] = w;                                                                           \
        _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 2 * (u)),                            \
                           _mm256_add_epi64(w, PAIR_K(u)));                                     \
    }
#define PAIR_NO_SCHEDULE(j, u) (void)0
#define PAIR_ADD_STATE \
    a = state[0] += a; \
    b = state[1] += b; \
    c = state[2] += c; \
    d = state[3] += d; \
    e = state[4] += e; \
    f = state[5] += f; \
    g = state[6] += g; \
    h = state[7] += h
// The whole function body; PAIR_SIGMA0 and PAIR_SIGMA1 are the schedule's small sigmas on
// four words, which each instruction set writes its own way.
#define PAIR_BODY                                                                        \
    const __m256i bswap = _mm256_set_epi64x(0x08090a0b0c0d0e0fLL, 0x0001020304050607LL,  \
                                            0x08090a0b0c0d0e0fLL, 0x0001020304050607LL); \
    alignas(32) uint64_t wk[160];                                                        \
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];                     \
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];                     \
    __m256i x[8];                                                                        \
    while (count != 0) {                                                                 \
        const unsigned char* second = count >= 2 ? blocks + 128 : blocks;                \
        for (int i = 0; i < 8; ++i) {                                                    \
            const __m256i m = _mm256_inserti128_si256(                                   \
                _mm256_castsi128_si256(                                                  \
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i))), \
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * i)), 1);  \
            x[i] = _mm256_shuffle_epi8(m, bswap);                                        \
            _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 4 * i),                   \
                               _mm256_add_epi64(x[i], PAIR_K(2 * i)));                   \
        }                                                                                \
        PAIR_SIXTEEN(0, 0, PAIR_SCHEDULE);                                               \
        PAIR_SIXTEEN(16, 0, PAIR_SCHEDULE);                                              \
        PAIR_SIXTEEN(32, 0, PAIR_SCHEDULE);                                              \
        PAIR_SIXTEEN(48, 0, PAIR_SCHEDULE);                                              \
        PAIR_SIXTEEN(64, 0, PAIR_NO_SCHEDULE);                                           \
        PAIR_ADD_STATE;                                                                  \
        if (count == 1) break;                                                           \
        for (int t = 0; t < 80; t += 16) {                                               \
            PAIR_SIXTEEN(t, 1, PAIR_NO_SCHEDULE);                                        \
        }                                                                                \
        PAIR_ADD_STATE;                                                                  \
        blocks += 256;                                                                   \
        count -= 2;                                                                      \
    }

#define PAIR_ROTR(x, n) _mm256_or_si256(_mm256_srli_epi64(x, n), _mm256_slli_epi64(x, 64 - (n)))
// Rotating a word by 8 moves whole bytes: one shuffle.
#define PAIR_SIGMA0(x)                                                                           \
    _mm256_xor_si256(                                                                            \
        _mm256_xor_si256(PAIR_ROTR(x, 1),                                                        \
                         _mm256_shuffle_epi8(                                                    \
                             x, _mm256_set_epi64x(0x080f0e0d0c0b0a09LL, 0x0007060504030201LL,    \
                                                  0x080f0e0d0c0b0a09LL, 0x0007060504030201LL))), \
        _mm256_srli_epi64(x, 7))
#define PAIR_SIGMA1(x) \
    _mm256_xor_si256(_mm256_xor_si256(PAIR_ROTR(x, 19), PAIR_ROTR(x, 61)), _mm256_srli_epi64(x, 6))
__attribute__((target("avx2,bmi,bmi2"))) static void Compress512PairsAvx2(
    uint64_t* state, const unsigned char* blocks, size_t count) {
    PAIR_BODY
}
#undef PAIR_ROTR
#undef PAIR_SIGMA0
#undef PAIR_SIGMA1

// AVX-512 rotates each word in one instruction and merges three terms in one more.
#define PAIR_SIGMA0(x)                                                        \
    _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 1), _mm256_ror_epi64(x, 8), \
                              _mm256_srli_epi64(x, 7), 0x96)
#define PAIR_SIGMA1(x)                                                          \
    _mm256_ternarylogic_epi64(_mm256_ror_epi64(x, 19), _mm256_ror_epi64(x, 61), \
                              _mm256_srli_epi64(x, 6), 0x96)
__attribute__((target("avx2,bmi,bmi2,avx512f,avx512vl"))) static void Compress512PairsAvx512(
    uint64_t* state, const unsigned char* blocks, size_t count) {
    PAIR_BODY
}
#undef PAIR_SIGMA0
#undef PAIR_SIGMA1
#undef PAIR_ROUND
#undef PAIR_WK
#undef PAIR_SIXTEEN
#undef PAIR_K
#undef PAIR_SCHEDULE
#undef PAIR_NO_SCHEDULE
#undef PAIR_ADD_STATE
#undef PAIR_BODY
#endif

void CxtHashSHA2::Compress512Pairs(uint64_t* state, const unsigned char* blocks, size_t count) {
#if defined(__x86_64__)
    Compress512PairsAvx2(state, blocks, count);
#else
    Compress512Portable(state, blocks, count);
#endif
}

void CxtHashSHA2::Compress512Avx512(uint64_t* state, const unsigned char* blocks, size_t count) {
#if defined(__x86_64__)
    Compress512PairsAvx512(state, blocks, count);
#else
    Compress512Portable(state, blocks, count);
#endif
}

bool CxtHashSHA2::Avx512Available() {
#if defined(__x86_64__)
    return CxtCpuFeatures::HasAvx512();
#else
    return false;
#endif
}

bool CxtHashSHA2::VectorAvailable() {
#if defined(__x86_64__)
    return CxtCpuFeatures::HasAvx2();
#else
    return false;
#endif
}

void CxtHashSHA2::Compress256ShaNi(uint32_t* state, const unsigned char* blocks, size_t count) {
#ifdef CXT_X86
    CompressShaNiBlocks(state, blocks, count);
#else
    Compress256Portable(state, blocks, count);
#endif
}

bool CxtHashSHA2::ShaNiAvailable() {
    return CxtCpuFeatures::HasShaNi();
}

void CxtHashSHA2::Compress256(uint32_t* state, const unsigned char* blocks, size_t count) {
    static const auto compress = ShaNiAvailable() ? Compress256ShaNi : Compress256Portable;
    compress(state, blocks, count);
}

CxtHashSHA2::Compress512Fn CxtHashSHA2::Compress512Chosen() {
    static const Compress512Fn compress = Avx512Available()   ? Compress512Avx512
                                          : VectorAvailable() ? Compress512Pairs
                                                              : Compress512Portable;
    return compress;
}

int32_t CxtHashSHA2::Init(uint32_t size) {
    uint32_t bytes;
    switch (size) {
        case 256:
        case 32:
            bytes = 32;
            break;
        case 384:
        case 48:
            bytes = 48;
            break;
        case 512:
        case 64:
            bytes = 64;
            break;
        default:
            return 1;
    }
    m_count[0] = m_count[1] = 0;
    if (bytes == 32) {
        for (int i = 0; i < 8; ++i) m_state.h32[i] = kInit256[i];
    } else {
        const uint64_t* init = bytes == 48 ? kInit384 : kInit512;
        for (int i = 0; i < 8; ++i) m_state.h64[i] = init[i];
    }
    m_digestSize = bytes;
    return 0;
}

void CxtHashSHA2::Update(const void* data, uint32_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(data);
    if (m_digestSize == 32) {
        const size_t pending = m_count[0] & 63;
        m_count[0] += length;
        CxtFeedBlocks<64>(m_buffer, pending, in, length,
                          [this](const unsigned char* blocks, size_t count) {
                              Compress256(m_state.h32, blocks, count);
                          });
    } else if (m_digestSize == 48 || m_digestSize == 64) {
        const size_t pending = m_count[0] & 127;
        m_count[0] += length;
        if (m_count[0] < length) ++m_count[1];
        CxtFeedBlocks<128>(m_buffer, pending, in, length,
                           [this](const unsigned char* blocks, size_t count) {
                               m_compress512(m_state.h64, blocks, count);
                           });
    }
}

void CxtHashSHA2::Final(unsigned char* digest) {
    if (m_digestSize == 32) {
        const uint64_t bits = m_count[0] << 3;
        CxtPadBlock<64, 8>(m_buffer, m_count[0] & 63,
                           [this](const unsigned char* blocks, size_t count) {
                               Compress256(m_state.h32, blocks, count);
                           });
        CxtStoreBE64(m_buffer + 56, bits);
        Compress256(m_state.h32, m_buffer, 1);
        for (int i = 0; i < 8; ++i) CxtStoreBE32(digest + 4 * i, m_state.h32[i]);
    } else if (m_digestSize == 48 || m_digestSize == 64) {
        const uint64_t bitsHigh = (m_count[1] << 3) | (m_count[0] >> 61);
        const uint64_t bitsLow = m_count[0] << 3;
        CxtPadBlock<128, 16>(m_buffer, m_count[0] & 127,
                             [this](const unsigned char* blocks, size_t count) {
                                 m_compress512(m_state.h64, blocks, count);
                             });
        CxtStoreBE64(m_buffer + 112, bitsHigh);
        CxtStoreBE64(m_buffer + 120, bitsLow);
        m_compress512(m_state.h64, m_buffer, 1);
        unsigned char full[64];
        for (int i = 0; i < 8; ++i) CxtStoreBE64(full + 8 * i, m_state.h64[i]);
        for (uint32_t i = 0; i < m_digestSize; ++i) digest[i] = full[i];
    }
}

int32_t CxtHashSHA2::HashFile(const std::string& name, uint32_t size, int64_t offset,
                              unsigned char* digest) {
    CxtFileIO file;
    return HashFile(file, name, size, offset, digest);
}

int32_t CxtHashSHA2::HashFile(CxtFileIO& file, const std::string& name, uint32_t size,
                              int64_t offset, unsigned char* digest) {
    Init(size);
    const int32_t status =
        CxtReadLoop(file, name, offset,
                    [this](const unsigned char* data, uint32_t length) { Update(data, length); });
    if (status == CXT_OK) Final(digest);
    return status;
}
