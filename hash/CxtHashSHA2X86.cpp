// The SHA-256 compression on the processor's SHA instructions; this file alone is built
// with them (hash/CMakeLists.txt), and CxtHashSHA2 reaches it only where CxtCpuFeatures
// finds them.
#include <immintrin.h>

#include "CxtHashSHA2.h"
#include "CxtSha2Constants.h"

void CxtHashSHA2::Compress256ShaNi(uint32_t* state, const unsigned char* blocks, size_t count) {
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions want the state as ABEF and CDGH.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i s1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
    s1 = _mm_blend_epi16(s1, tmp, 0xF0);
    __m128i m0, m1, m2, m3, msg;

#define K(g) _mm_load_si128(reinterpret_cast<const __m128i*>(kCxtSha256K + 4 * (g)))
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
