/*
 * Computes SHA-256, SHA-384 and SHA-512 with one generic compression, parameterized by Sha256Words
 * or Sha512Words, plus the faster paths that the tables list. Init picks the variant and its
 * starting values and records the digest size, which Update and Final then use to choose 64-byte
 * blocks with 32-bit words or 128-byte blocks with 64-bit words. Both feed whole blocks to the
 * compression selected in m_compress256 or m_compress512; Final appends the big-endian bit count
 * and writes as many big-endian bytes as the digest size.
 */
#include "CxtHashSHA2.h"

#include "CxtBlockFeed.h"
#include "CxtBytes.h"
#include "CxtSha2Constants.h"

namespace {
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
    static constexpr const Word* kK = kCxtSha256K;
    static Word Load(const unsigned char* p) { return CxtLoadBE32(p); }
    // S0 and S1 mix a and e in each step; s0 and s1 build the message schedule and end with a
    // plain shift instead of a third rotation.
    static Word S0(Word x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
    static Word S1(Word x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
    static Word s0(Word x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
    static Word s1(Word x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
};
struct Sha512Words {
    using Word = uint64_t;
    static constexpr int kRounds = 80;
    static constexpr const Word* kK = kCxtSha512K;
    static Word Load(const unsigned char* p) { return CxtLoadBE64(p); }
    static Word S0(Word x) { return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39); }
    static Word S1(Word x) { return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41); }
    static Word s0(Word x) { return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7); }
    static Word s1(Word x) { return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6); }
};
}  // namespace

namespace {
// One step of either compression. Only d and h change; the eight working values rotate
// their roles through the sixteen written-out steps of a pass, so nothing is moved
// between steps.
template <class Words, class Word = typename Words::Word>
__attribute__((always_inline)) inline void Step(Word a, Word b, Word c, Word& d, Word e, Word f,
                                                Word g, Word& h, Word k, Word w) {
    // The choice term g ^ (e & (f ^ g)) takes f where e has a 1 and g where it has a 0.
    const Word t1 = h + Words::S1(e) + (g ^ (e & (f ^ g))) + k + w;
    // Majority of a, b and c: a bit is set when at least two of the three have it set.
    const Word t2 = Words::S0(a) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

// Steps i..i+15. The schedule rolls in place over the sixteen words of w: from step 16 on
// (kNext), each step first replaces its word by the one sixteen further on.
template <class Words, bool kNext, class Word = typename Words::Word>
__attribute__((always_inline)) inline void Sixteen(int i, Word& a, Word& b, Word& c, Word& d,
                                                   Word& e, Word& f, Word& g, Word& h, Word* w) {
    auto step = [&](int n, Word& a_, Word& b_, Word& c_, Word& d_, Word& e_, Word& f_, Word& g_,
                    Word& h_) {
        if constexpr (kNext) {
            // The old w[n] is the word from sixteen steps back, so adding the terms at offsets 2,
            // 7 and 15 (modulo 16) gives the new word: at i 16, n 0, w[0] becomes W0 + s1(W14) +
            // W9 + s0(W1), which is W16.
            w[n] += Words::s1(w[(n - 2) & 15]) + w[(n - 7) & 15] + Words::s0(w[(n - 15) & 15]);
        }
        Step<Words>(a_, b_, c_, d_, e_, f_, g_, h_, Words::kK[i + n], w[n]);
    };
    // Each step shifts the roles by one place, so after eight steps they are back on their names,
    // and sixteen steps leave a..h where the next call expects them.
    step(0, a, b, c, d, e, f, g, h);
    step(1, h, a, b, c, d, e, f, g);
    step(2, g, h, a, b, c, d, e, f);
    step(3, f, g, h, a, b, c, d, e);
    step(4, e, f, g, h, a, b, c, d);
    step(5, d, e, f, g, h, a, b, c);
    step(6, c, d, e, f, g, h, a, b);
    step(7, b, c, d, e, f, g, h, a);
    step(8, a, b, c, d, e, f, g, h);
    step(9, h, a, b, c, d, e, f, g);
    step(10, g, h, a, b, c, d, e, f);
    step(11, f, g, h, a, b, c, d, e);
    step(12, e, f, g, h, a, b, c, d);
    step(13, d, e, f, g, h, a, b, c);
    step(14, c, d, e, f, g, h, a, b);
    step(15, b, c, d, e, f, g, h, a);
}

template <class Words>
void CompressPortable(typename Words::Word* state, const unsigned char* blocks, size_t count) {
    using Word = typename Words::Word;
    // A block is sixteen words: 64 bytes for SHA-256, 128 for the 64-bit variants.
    for (; count != 0; --count, blocks += 16 * sizeof(Word)) {
        Word w[16];
        for (int i = 0; i < 16; ++i) w[i] = Words::Load(blocks + sizeof(Word) * i);
        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];
        Sixteen<Words, false>(0, a, b, c, d, e, f, g, h, w);
        // Further passes at i 16, 32 and 48 for 64 rounds; at 16 to 64 for 80 rounds.
        for (int i = 16; i < Words::kRounds; i += 16) {
            Sixteen<Words, true>(i, a, b, c, d, e, f, g, h, w);
        }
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

// Rows are listed best first, the portable row last with no feature required; the 64-bit table
// offers AVX-512 and AVX2 rows only in x86-64 builds.
std::span<const CxtHashSHA2::Path256> CxtHashSHA2::Compress256Paths() {
    static constexpr Path256 kPaths[] = {
#ifdef PAIRVEX_HASH_X86
        {"sha-ni", CxtCpuFeatures::kShaNi, &Compress256ShaNi},
#endif
        {"portable", 0, &Compress256Portable},
    };
    return kPaths;
}

std::span<const CxtHashSHA2::Path512> CxtHashSHA2::Compress512Paths() {
    static constexpr Path512 kPaths[] = {
#ifdef PAIRVEX_HASH_X86_64
        {"avx512-pairs", CxtCpuFeatures::kAvx512, &Compress512Avx512},
        {"avx2-pairs", CxtCpuFeatures::kAvx2, &Compress512Avx2},
#endif
        {"portable", 0, &Compress512Portable},
    };
    return kPaths;
}

// The size may be given in bits or in bytes (256 or 32, and so on); any other value returns 1 and
// leaves the object untouched.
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
        // SHA-384 runs the SHA-512 machinery and differs only in its starting values and in the
        // digest being cut to 48 bytes.
        const uint64_t* init = bytes == 48 ? kInit384 : kInit512;
        for (int i = 0; i < 8; ++i) m_state.h64[i] = init[i];
    }
    m_digestSize = bytes;
    return 0;
}

void CxtHashSHA2::Update(const void* data, uint32_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // Only the three sizes set by Init are handled; with any other m_digestSize, Update and Final
    // do nothing.
    if (m_digestSize == 32) {
        const size_t pending = m_count[0] & 63;
        m_count[0] += length;
        CxtFeedBlocks<64>(m_buffer, pending, in, length,
                          [this](const unsigned char* blocks, size_t count) {
                              m_compress256(m_state.h32, blocks, count);
                          });
    } else if (m_digestSize == 48 || m_digestSize == 64) {
        // Here m_count counts bytes; a wrap of the low word is carried into the high word, as in
        // SHA-1.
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
        // Bytes times eight gives the bit count that goes big-endian into the last 8 bytes of the
        // final block.
        const uint64_t bits = m_count[0] << 3;
        CxtPadBlock<64, 8>(m_buffer, m_count[0] & 63,
                           [this](const unsigned char* blocks, size_t count) {
                               m_compress256(m_state.h32, blocks, count);
                           });
        CxtStoreBE64(m_buffer + 56, bits);
        m_compress256(m_state.h32, m_buffer, 1);
        for (int i = 0; i < 8; ++i) CxtStoreBE32(digest + 4 * i, m_state.h32[i]);
    } else if (m_digestSize == 48 || m_digestSize == 64) {
        // A 128-bit bit count: the high word takes the three bits that shifting the low word by 3
        // pushes out.
        const uint64_t bitsHigh = (m_count[1] << 3) | (m_count[0] >> 61);
        const uint64_t bitsLow = m_count[0] << 3;
        CxtPadBlock<128, 16>(m_buffer, m_count[0] & 127,
                             [this](const unsigned char* blocks, size_t count) {
                                 m_compress512(m_state.h64, blocks, count);
                             });
        CxtStoreBE64(m_buffer + 112, bitsHigh);
        CxtStoreBE64(m_buffer + 120, bitsLow);
        m_compress512(m_state.h64, m_buffer, 1);
        // All eight words are serialized, and only the first m_digestSize bytes are copied out: 48
        // bytes, the first six words, for SHA-384.
        unsigned char full[64];
        for (int i = 0; i < 8; ++i) CxtStoreBE64(full + 8 * i, m_state.h64[i]);
        for (uint32_t i = 0; i < m_digestSize; ++i) digest[i] = full[i];
    }
}
