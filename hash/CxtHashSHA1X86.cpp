// The SHA-1 compression on the processor's SHA instructions; this file alone is built
// with them (hash/CMakeLists.txt), and its row of CxtHashSHA1's path table needs them.
#include <immintrin.h>

#include "CxtHashSHA1.h"

namespace {
inline __m128i LoadWords(const unsigned char* p, __m128i mask) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
}

// Four steps of function kF on the words wcur, ecur bringing in e; enext keeps abcd for
// the next group's e. The group also advances the message schedule as its flags say:
// sha1msg2 finishes the words of the next group (kFinish), sha1msg1 and the exclusive-or
// prepare those of later ones (kStart, kXor).
template <int kF, bool kFinish, bool kStart, bool kXor>
inline void Group(__m128i& abcd, __m128i& ecur, __m128i& enext, __m128i wcur, __m128i& wnext,
                  __m128i& wprev, __m128i& wprev2) {
    ecur = _mm_sha1nexte_epu32(ecur, wcur);
    if constexpr (kFinish) wnext = _mm_sha1msg2_epu32(wnext, wcur);
    enext = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, ecur, kF);
    if constexpr (kStart) wprev = _mm_sha1msg1_epu32(wprev, wcur);
    if constexpr (kXor) wprev2 = _mm_xor_si128(wprev2, wcur);
}
}  // namespace

void CxtHashSHA1::CompressShaNi(uint32_t* state, const unsigned char* blocks, size_t count) {
    const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i e1;

    for (; count != 0; --count, blocks += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e0;
        __m128i m0 = LoadWords(blocks, mask);
        __m128i m1 = LoadWords(blocks + 16, mask);
        __m128i m2 = LoadWords(blocks + 32, mask);
        __m128i m3 = LoadWords(blocks + 48, mask);
        __m128i none = m0;  // where a group with nothing to schedule writes nothing

        // Group 0 takes e as it is; the others through sha1nexte.
        e0 = _mm_add_epi32(e0, m0);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        Group<0, false, true, false>(abcd, e1, e0, m1, none, m0, none);
        Group<0, false, true, true>(abcd, e0, e1, m2, none, m1, m0);
        Group<0, true, true, true>(abcd, e1, e0, m3, m0, m2, m1);
        // Groups 4 to 16 follow one pattern over the rotating message registers.
        Group<0, true, true, true>(abcd, e0, e1, m0, m1, m3, m2);  // 4
        Group<1, true, true, true>(abcd, e1, e0, m1, m2, m0, m3);  // 5
        Group<1, true, true, true>(abcd, e0, e1, m2, m3, m1, m0);  // 6
        Group<1, true, true, true>(abcd, e1, e0, m3, m0, m2, m1);  // 7
        Group<1, true, true, true>(abcd, e0, e1, m0, m1, m3, m2);  // 8
        Group<1, true, true, true>(abcd, e1, e0, m1, m2, m0, m3);  // 9
        Group<2, true, true, true>(abcd, e0, e1, m2, m3, m1, m0);  // 10
        Group<2, true, true, true>(abcd, e1, e0, m3, m0, m2, m1);  // 11
        Group<2, true, true, true>(abcd, e0, e1, m0, m1, m3, m2);  // 12
        Group<2, true, true, true>(abcd, e1, e0, m1, m2, m0, m3);  // 13
        Group<2, true, true, true>(abcd, e0, e1, m2, m3, m1, m0);  // 14
        Group<3, true, true, true>(abcd, e1, e0, m3, m0, m2, m1);  // 15
        Group<3, true, true, true>(abcd, e0, e1, m0, m1, m3, m2);  // 16
        // 17: no further sha1msg1; 18: only sha1msg2; 19: none.
        Group<3, true, false, true>(abcd, e1, e0, m1, m2, none, m3);
        Group<3, true, false, false>(abcd, e0, e1, m2, m3, none, none);
        Group<3, false, false, false>(abcd, e1, e0, m3, none, none, none);

        e0 = _mm_sha1nexte_epu32(e0, eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
