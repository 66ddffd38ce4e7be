// The SHA-256 compression on the processor's SHA instructions; this file alone is built
// with them (hash/CMakeLists.txt), and its row of CxtHashSHA2's SHA-256 path table needs
// them.
#include <immintrin.h>

#include "CxtHashSHA2.h"
#include "CxtSha2Constants.h"

namespace {
inline __m128i LoadWords(const unsigned char* p, __m128i mask) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
}

// Group g runs four steps on the words wcur. With kFinish, sha256msg2 (with the word from
// alignr) finishes the words of group g + 1 in wnext; with kStart, sha256msg1 starts those
// of group g + 3 in wold.
template <bool kFinish, bool kStart>
inline void Group(__m128i& s0, __m128i& s1, int g, __m128i wcur, __m128i wprev, __m128i& wnext,
                  __m128i& wold) {
    const __m128i msg =
        _mm_add_epi32(wcur, _mm_load_si128(reinterpret_cast<const __m128i*>(kCxtSha256K + 4 * g)));
    s1 = _mm_sha256rnds2_epu32(s1, s0, msg);
    if constexpr (kFinish) {
        wnext = _mm_sha256msg2_epu32(_mm_add_epi32(wnext, _mm_alignr_epi8(wcur, wprev, 4)), wcur);
    }
    s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(msg, 0x0E));
    if constexpr (kStart) wold = _mm_sha256msg1_epu32(wold, wcur);
}
}  // namespace

void CxtHashSHA2::Compress256ShaNi(uint32_t* state, const unsigned char* blocks, size_t count) {
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions want the state as ABEF and CDGH.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i s1 =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
    s1 = _mm_blend_epi16(s1, tmp, 0xF0);

    for (; count != 0; --count, blocks += 64) {
        const __m128i s0Save = s0;
        const __m128i s1Save = s1;
        __m128i m0 = LoadWords(blocks, mask);
        __m128i m1 = LoadWords(blocks + 16, mask);
        __m128i m2 = LoadWords(blocks + 32, mask);
        __m128i m3 = LoadWords(blocks + 48, mask);
        __m128i none = m0;  // where a group with nothing to schedule writes nothing

        Group<false, false>(s0, s1, 0, m0, none, none, none);
        Group<false, true>(s0, s1, 1, m1, none, none, m0);
        Group<false, true>(s0, s1, 2, m2, none, none, m1);
        Group<true, true>(s0, s1, 3, m3, m2, m0, m2);
        Group<true, true>(s0, s1, 4, m0, m3, m1, m3);
        Group<true, true>(s0, s1, 5, m1, m0, m2, m0);
        Group<true, true>(s0, s1, 6, m2, m1, m3, m1);
        Group<true, true>(s0, s1, 7, m3, m2, m0, m2);
        Group<true, true>(s0, s1, 8, m0, m3, m1, m3);
        Group<true, true>(s0, s1, 9, m1, m0, m2, m0);
        Group<true, true>(s0, s1, 10, m2, m1, m3, m1);
        Group<true, true>(s0, s1, 11, m3, m2, m0, m2);
        Group<true, true>(s0, s1, 12, m0, m3, m1, m3);
        // 13 and 14: no more sha256msg1; 15: no schedule work left.
        Group<true, false>(s0, s1, 13, m1, m0, m2, none);
        Group<true, false>(s0, s1, 14, m2, m1, m3, none);
        Group<false, false>(s0, s1, 15, m3, none, none, none);

        s0 = _mm_add_epi32(s0, s0Save);
        s1 = _mm_add_epi32(s1, s1Save);
    }
    // Back from ABEF and CDGH to A..H.
    tmp = _mm_shuffle_epi32(s0, 0x1B);
    s1 = _mm_shuffle_epi32(s1, 0xB1);
    s0 = _mm_blend_epi16(tmp, s1, 0xF0);
    s1 = _mm_alignr_epi8(s1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}
