// The SHA-1 compression on the processor's SHA instructions; this file alone is built
// with them (hash/CMakeLists.txt), and CxtHashSHA1 reaches it only where CxtCpuFeatures
// finds them.
#include <immintrin.h>

#include "CxtHashSHA1.h"

void CxtHashSHA1::CompressShaNi(uint32_t* state, const unsigned char* blocks, size_t count) {
    const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i e1;
    __m128i m0, m1, m2, m3;

    // Four steps per group g; each group also advances the message schedule: sha1msg1 and
    // the exclusive-or prepare the words of later groups, sha1msg2 finishes the next one.
#define LOAD(m, i) \
    m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * (i))), mask)
#define ROUNDS(ecur, enext, w, f) \
    enext = abcd;                 \
    abcd = _mm_sha1rnds4_epu32(abcd, ecur, f)
    for (; count != 0; --count, blocks += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e0;

        LOAD(m0, 0);
        e0 = _mm_add_epi32(e0, m0);
        ROUNDS(e0, e1, m0, 0);

        LOAD(m1, 1);
        e1 = _mm_sha1nexte_epu32(e1, m1);
        ROUNDS(e1, e0, m1, 0);
        m0 = _mm_sha1msg1_epu32(m0, m1);

        LOAD(m2, 2);
        e0 = _mm_sha1nexte_epu32(e0, m2);
        ROUNDS(e0, e1, m2, 0);
        m1 = _mm_sha1msg1_epu32(m1, m2);
        m0 = _mm_xor_si128(m0, m2);

        LOAD(m3, 3);
        e1 = _mm_sha1nexte_epu32(e1, m3);
        m0 = _mm_sha1msg2_epu32(m0, m3);
        ROUNDS(e1, e0, m3, 0);
        m2 = _mm_sha1msg1_epu32(m2, m3);
        m1 = _mm_xor_si128(m1, m3);

        // Groups 4 to 16 follow one pattern over the rotating message registers.
#define GROUP(ecur, enext, wcur, wnext, wprev, wprev2, f) \
    ecur = _mm_sha1nexte_epu32(ecur, wcur);               \
    wnext = _mm_sha1msg2_epu32(wnext, wcur);              \
    ROUNDS(ecur, enext, wcur, f);                         \
    wprev = _mm_sha1msg1_epu32(wprev, wcur);              \
    wprev2 = _mm_xor_si128(wprev2, wcur)
        GROUP(e0, e1, m0, m1, m3, m2, 0);  // 4
        GROUP(e1, e0, m1, m2, m0, m3, 1);  // 5
        GROUP(e0, e1, m2, m3, m1, m0, 1);  // 6
        GROUP(e1, e0, m3, m0, m2, m1, 1);  // 7
        GROUP(e0, e1, m0, m1, m3, m2, 1);  // 8
        GROUP(e1, e0, m1, m2, m0, m3, 1);  // 9
        GROUP(e0, e1, m2, m3, m1, m0, 2);  // 10
        GROUP(e1, e0, m3, m0, m2, m1, 2);  // 11
        GROUP(e0, e1, m0, m1, m3, m2, 2);  // 12
        GROUP(e1, e0, m1, m2, m0, m3, 2);  // 13
        GROUP(e0, e1, m2, m3, m1, m0, 2);  // 14
        GROUP(e1, e0, m3, m0, m2, m1, 3);  // 15
        GROUP(e0, e1, m0, m1, m3, m2, 3);  // 16
#undef GROUP

        // 17: no further sha1msg1; 18: only sha1msg2; 19: none.
        e1 = _mm_sha1nexte_epu32(e1, m1);
        m2 = _mm_sha1msg2_epu32(m2, m1);
        ROUNDS(e1, e0, m1, 3);
        m3 = _mm_xor_si128(m3, m1);

        e0 = _mm_sha1nexte_epu32(e0, m2);
        m3 = _mm_sha1msg2_epu32(m3, m2);
        ROUNDS(e0, e1, m2, 3);

        e1 = _mm_sha1nexte_epu32(e1, m3);
        ROUNDS(e1, e0, m3, 3);

        e0 = _mm_sha1nexte_epu32(e0, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
#undef LOAD
#undef ROUNDS
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
