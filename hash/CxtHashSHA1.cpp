/*
 * Computes SHA-1 digests with a compression chosen per object through m_compress. Update counts
 * bytes in two words and feeds whole 64-byte blocks to it through CxtFeedBlocks. Final pads the
 * buffer, writes the 64-bit big-endian bit count into its last 8 bytes and compresses it. The
 * state is left as is afterwards, so a new message needs Init.
 */
#include "CxtHashSHA1.h"

#include "CxtBlockFeed.h"
#include "CxtBytes.h"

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
        // Message expansion to 80 words: each word is the exclusive-or of four earlier ones
        // rotated left by 1.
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
        // Twenty steps per function; steps come in fives because after five steps the rotating
        // roles of a..e line up with the names again.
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

std::span<const CxtHashSHA1::Path> CxtHashSHA1::CompressPaths() {
    static constexpr Path kPaths[] = {
#ifdef PAIRVEX_HASH_X86
        {"sha-ni", CxtCpuFeatures::kShaNi, &CompressShaNi},
#endif
        {"portable", 0, &CompressPortable},
    };
    return kPaths;
}

void CxtHashSHA1::Update(const void* data, uint32_t length) {
    const uint32_t pending = m_count[0] & 63;
    m_count[0] += length;
    // The low word wrapped when the sum is below length, e.g. 0xFFFFFFF0 plus 0x20 gives 0x10, so
    // one is carried into the high word.
    if (m_count[0] < length) ++m_count[1];
    CxtFeedBlocks<64>(
        m_buffer, pending, static_cast<const unsigned char*>(data), length,
        [this](const unsigned char* blocks, size_t count) { m_compress(m_state, blocks, count); });
}

void CxtHashSHA1::Final(unsigned char* digest) {
    // Turns the byte count into a 64-bit bit count: the high word gains the three bits that
    // shifting the low word by 3 pushes out.
    const uint32_t bitsHigh = (m_count[1] << 3) | (m_count[0] >> 29);
    const uint32_t bitsLow = m_count[0] << 3;
    CxtPadBlock<64, 8>(
        m_buffer, m_count[0] & 63,
        [this](const unsigned char* blocks, size_t count) { m_compress(m_state, blocks, count); });
    CxtStoreBE32(m_buffer + 56, bitsHigh);
    CxtStoreBE32(m_buffer + 60, bitsLow);
    // CxtPadBlock has left the last 8 bytes of the buffer free for the length, which this final
    // compression takes in.
    m_compress(m_state, m_buffer, 1);
    for (int i = 0; i < 5; ++i) CxtStoreBE32(digest + 4 * i, m_state[i]);
}
