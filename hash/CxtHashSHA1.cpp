#include "CxtHashSHA1.h"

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

void CxtHashSHA1::Init() {
    m_count[0] = m_count[1] = 0;
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_state[4] = 0xc3d2e1f0;
}

void CxtHashSHA1::CompressPortable(uint32_t* state, const unsigned char* blocks, size_t count) {
    for (; count != 0; --count, blocks += 64) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t) w[t] = CxtLoadBE32(blocks + 4 * t);
        for (int t = 16; t < 80; ++t)
            w[t] = CxtRotl32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

        // Five steps per run, the roles of the working values rotating instead of moving.
#define SHA1_STEP(f, k, a, b, c, d, e, t)    \
    e += CxtRotl32(a, 5) + (f) + (k) + w[t]; \
    b = CxtRotl32(b, 30)
#define SHA1_FIVE(F, k, t)                          \
    SHA1_STEP(F(b, c, d), k, a, b, c, d, e, t);     \
    SHA1_STEP(F(a, b, c), k, e, a, b, c, d, t + 1); \
    SHA1_STEP(F(e, a, b), k, d, e, a, b, c, t + 2); \
    SHA1_STEP(F(d, e, a), k, c, d, e, a, b, t + 3); \
    SHA1_STEP(F(c, d, e), k, b, c, d, e, a, t + 4)
#define SHA1_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA1_PARITY(x, y, z) ((x) ^ (y) ^ (z))
#define SHA1_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
        for (int t = 0; t < 20; t += 5) {
            SHA1_FIVE(SHA1_CH, 0x5a827999u, t);
        }
        for (int t = 20; t < 40; t += 5) {
            SHA1_FIVE(SHA1_PARITY, 0x6ed9eba1u, t);
        }
        for (int t = 40; t < 60; t += 5) {
            SHA1_FIVE(SHA1_MAJ, 0x8f1bbcdcu, t);
        }
        for (int t = 60; t < 80; t += 5) {
            SHA1_FIVE(SHA1_PARITY, 0xca62c1d6u, t);
        }
#undef SHA1_STEP
#undef SHA1_FIVE
#undef SHA1_CH
#undef SHA1_PARITY
#undef SHA1_MAJ
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#ifdef CXT_X86
__attribute__((target("sha,sse4.1,ssse3"))) static void CompressShaNiBlocks(
    uint32_t* state, const unsigned char* blocks, size_t count) {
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
#endif

void CxtHashSHA1::CompressShaNi(uint32_t* state, const unsigned char* blocks, size_t count) {
#ifdef CXT_X86
    CompressShaNiBlocks(state, blocks, count);
#else
    CompressPortable(state, blocks, count);
#endif
}

bool CxtHashSHA1::ShaNiAvailable() {
    return CxtCpuFeatures::HasShaNi();
}

void CxtHashSHA1::Compress(uint32_t* state, const unsigned char* blocks, size_t count) {
    static const auto compress = ShaNiAvailable() ? CompressShaNi : CompressPortable;
    compress(state, blocks, count);
}

void CxtHashSHA1::Update(const void* data, uint32_t length) {
    const uint32_t pending = m_count[0] & 63;
    m_count[0] += length;
    if (m_count[0] < length) ++m_count[1];
    CxtFeedBlocks<64>(
        m_buffer, pending, static_cast<const unsigned char*>(data), length,
        [this](const unsigned char* blocks, size_t count) { Compress(m_state, blocks, count); });
}

void CxtHashSHA1::Final(unsigned char* digest) {
    const uint32_t bitsHigh = (m_count[1] << 3) | (m_count[0] >> 29);
    const uint32_t bitsLow = m_count[0] << 3;
    CxtPadBlock<64, 8>(
        m_buffer, m_count[0] & 63,
        [this](const unsigned char* blocks, size_t count) { Compress(m_state, blocks, count); });
    CxtStoreBE32(m_buffer + 56, bitsHigh);
    CxtStoreBE32(m_buffer + 60, bitsLow);
    Compress(m_state, m_buffer, 1);
    for (int i = 0; i < 5; ++i) CxtStoreBE32(digest + 4 * i, m_state[i]);
}

int32_t CxtHashSHA1::HashFile(const std::string& name, int64_t offset, unsigned char* digest) {
    CxtFileIO file;
    return HashFile(file, name, offset, digest);
}

int32_t CxtHashSHA1::HashFile(CxtFileIO& file, const std::string& name, int64_t offset,
                              unsigned char* digest) {
    return CxtHashEngineFile(*this, file, name, offset, digest);
}
