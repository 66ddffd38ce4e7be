#include "CxtHashGOST.h"

#include <cstring>

#include "CxtBytes.h"

const CxtHashGOST::SBoxes CxtHashGOST::kTestParamSet = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12}};

void CxtHashGOST::BuildTables(const SBoxes& sbox, Tables& tables) {
    for (int j = 0; j < 4; ++j) {
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t v = static_cast<uint32_t>(sbox[2 * j][b & 15]) << (8 * j) |
                               static_cast<uint32_t>(sbox[2 * j + 1][b >> 4]) << (8 * j + 4);
            tables.t[j][b] = CxtRotl32(v, 11);
        }
    }
}

const CxtHashGOST::Tables& CxtHashGOST::GetTables() {
    // A function-local static is initialised exactly once, and other threads wait for it.
    static const Tables tables = [] {
        Tables t;
        BuildTables(kTestParamSet, t);
        return t;
    }();
    return tables;
}

void CxtHashGOST::Init() {
    std::memset(m_sum, 0, sizeof m_sum);
    std::memset(m_hash, 0, sizeof m_hash);
    std::memset(m_length, 0, sizeof m_length);
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count = 0;
}

namespace {
// P: byte k of the 64-bit part i of w becomes byte i of key word k. Pairs of bytes are
// gathered with masks, four key words at a time.
inline void Transpose(const uint32_t* w, uint32_t* key) {
    for (int half = 0; half < 2; ++half) {
        const uint32_t w0 = w[half], w2 = w[half + 2], w4 = w[half + 4], w6 = w[half + 6];
        const uint32_t evenLo = (w0 & 0x00FF00FF) | (w2 & 0x00FF00FF) << 8;
        const uint32_t evenHi = (w4 & 0x00FF00FF) | (w6 & 0x00FF00FF) << 8;
        const uint32_t oddLo = (w0 >> 8 & 0x00FF00FF) | (w2 & 0xFF00FF00);
        const uint32_t oddHi = (w4 >> 8 & 0x00FF00FF) | (w6 & 0xFF00FF00);
        uint32_t* k = key + 4 * half;
        k[0] = (evenLo & 0xFFFF) | evenHi << 16;
        k[1] = (oddLo & 0xFFFF) | oddHi << 16;
        k[2] = evenLo >> 16 | (evenHi & 0xFFFF0000);
        k[3] = oddLo >> 16 | (oddHi & 0xFFFF0000);
    }
}

// A: (y1 ^ y2, y4, y3, y2) from most to least significant 64-bit part.
inline void ShiftA(uint32_t* y) {
    const uint32_t lo = y[0] ^ y[2], hi = y[1] ^ y[3];
    y[0] = y[2];
    y[1] = y[3];
    y[2] = y[4];
    y[3] = y[5];
    y[4] = y[6];
    y[5] = y[7];
    y[6] = lo;
    y[7] = hi;
}

// psi applied n times to sixteen 16-bit parts: each turn drops the lowest part and puts
// the exclusive-or of parts 1, 2, 3, 4, 13 and 16 on top. Run as a sliding window.
template <int N>
inline void Psi(uint16_t (&y)[16]) {
    uint16_t r[16 + N];
    std::memcpy(r, y, sizeof y);
    for (int t = 0; t < N; ++t) {
        r[16 + t] =
            static_cast<uint16_t>(r[t] ^ r[t + 1] ^ r[t + 2] ^ r[t + 3] ^ r[t + 12] ^ r[t + 15]);
    }
    std::memcpy(y, r + N, sizeof y);
}

inline void ToParts(const uint32_t* w, uint16_t (&y)[16]) {
    for (int i = 0; i < 8; ++i) {
        y[2 * i] = static_cast<uint16_t>(w[i]);
        y[2 * i + 1] = static_cast<uint16_t>(w[i] >> 16);
    }
}
}  // namespace

void CxtHashGOST::Compress(uint32_t* hash, const uint32_t* block) {
    Compress(GetTables(), hash, block);
}

void CxtHashGOST::Compress(const Tables& tables, uint32_t* hash, const uint32_t* block) {
    const uint32_t(&T)[4][256] = tables.t;
    // C3; C2 and C4 are zero.
    static constexpr uint32_t kC3[8] = {0xff00ff00, 0xff00ff00, 0x00ff00ff, 0x00ff00ff,
                                        0x00ffff00, 0xff0000ff, 0x000000ff, 0xff00ffff};
    uint32_t u[8], v[8], w[8], key[4][8], s[8];
    std::memcpy(u, hash, sizeof u);
    std::memcpy(v, block, sizeof v);
    for (int i = 0; i < 4; ++i) {
        if (i != 0) {
            ShiftA(u);
            if (i == 2) {
                for (int j = 0; j < 8; ++j) u[j] ^= kC3[j];
            }
            ShiftA(v);
            ShiftA(v);
        }
        for (int j = 0; j < 8; ++j) w[j] = u[j] ^ v[j];
        Transpose(w, key[i]);
    }

    // GOST 28147-89 simple substitution of each 64-bit part i of H under key i: subkeys
    // 1..8 three times, then 8..1. The four encryptions are independent, so their rounds
    // are interleaved for the processor to overlap.
    uint32_t l0 = hash[0], r0 = hash[1], l1 = hash[2], r1 = hash[3];
    uint32_t l2 = hash[4], r2 = hash[5], l3 = hash[6], r3 = hash[7];
#define GOST_F(x) \
    (T[0][(x)&0xFF] ^ T[1][((x) >> 8) & 0xFF] ^ T[2][((x) >> 16) & 0xFF] ^ T[3][(x) >> 24])
#define GOST_PAIR(k1, k2)          \
    r0 ^= GOST_F(l0 + key[0][k1]); \
    r1 ^= GOST_F(l1 + key[1][k1]); \
    r2 ^= GOST_F(l2 + key[2][k1]); \
    r3 ^= GOST_F(l3 + key[3][k1]); \
    l0 ^= GOST_F(r0 + key[0][k2]); \
    l1 ^= GOST_F(r1 + key[1][k2]); \
    l2 ^= GOST_F(r2 + key[2][k2]); \
    l3 ^= GOST_F(r3 + key[3][k2])
    GOST_PAIR(0, 1);
    GOST_PAIR(2, 3);
    GOST_PAIR(4, 5);
    GOST_PAIR(6, 7);
    GOST_PAIR(0, 1);
    GOST_PAIR(2, 3);
    GOST_PAIR(4, 5);
    GOST_PAIR(6, 7);
    GOST_PAIR(0, 1);
    GOST_PAIR(2, 3);
    GOST_PAIR(4, 5);
    GOST_PAIR(6, 7);
    GOST_PAIR(7, 6);
    GOST_PAIR(5, 4);
    GOST_PAIR(3, 2);
    GOST_PAIR(1, 0);
#undef GOST_PAIR
#undef GOST_F
    s[0] = r0;
    s[1] = l0;
    s[2] = r1;
    s[3] = l1;
    s[4] = r2;
    s[5] = l2;
    s[6] = r3;
    s[7] = l3;

    // H = psi^61(H ^ psi(M ^ psi^12(S))).
    uint16_t ys[16], ym[16], yh[16];
    ToParts(s, ys);
    ToParts(block, ym);
    ToParts(hash, yh);
    Psi<12>(ys);
    for (int i = 0; i < 16; ++i) ys[i] ^= ym[i];
    Psi<1>(ys);
    for (int i = 0; i < 16; ++i) ys[i] ^= yh[i];
    Psi<61>(ys);
    for (int i = 0; i < 8; ++i) hash[i] = ys[2 * i] | static_cast<uint32_t>(ys[2 * i + 1]) << 16;
}

void CxtHashGOST::HashBlock(const unsigned char* block, uint32_t bits) {
    HashBlock(GetTables(), block, bits);
}

void CxtHashGOST::HashBlock(const Tables& tables, const unsigned char* block, uint32_t bits) {
    uint32_t m[8];
    uint32_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        m[i] = CxtLoadLE32(block + 4 * i);
        const uint64_t sum = static_cast<uint64_t>(m_sum[i]) + m[i] + carry;
        m_sum[i] = static_cast<uint32_t>(sum);
        carry = static_cast<uint32_t>(sum >> 32);
    }
    Compress(tables, m_hash, m);
    m_length[0] += bits;
    if (m_length[0] < bits) ++m_length[1];
}

void CxtHashGOST::Update(const void* data, uint32_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(data);
    if (m_count < 32) {
        const uint32_t n = length < 32 - m_count ? length : 32 - m_count;
        std::memcpy(m_buffer + m_count, in, n);
        in += n;
        length -= n;
        m_count += n;
        if (m_count < 32) return;
    }
    const Tables& tables = GetTables();
    HashBlock(tables, m_buffer, 256);
    // The last block stays pending even when whole: Final may still need it.
    for (; length > 32; in += 32, length -= 32) HashBlock(tables, in, 256);
    std::memcpy(m_buffer, in, length);
    m_count = length;
}

void CxtHashGOST::Final(unsigned char* digest) {
    const Tables& tables = GetTables();
    if (m_count > 0) {
        std::memset(m_buffer + m_count, 0, 32 - m_count);
        HashBlock(tables, m_buffer, 8 * m_count);
        m_count = 0;
    }
    Compress(tables, m_hash, m_length);
    Compress(tables, m_hash, m_sum);
    for (int i = 0; i < 8; ++i) CxtStoreLE32(digest + 4 * i, m_hash[i]);
}
