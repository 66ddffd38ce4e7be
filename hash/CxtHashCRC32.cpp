#include "CxtHashCRC32.h"

#include <array>
#include <cstring>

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
// Table k gives the register change of a byte followed by k zero bytes; table 0 is the
// classic reflected CRC-32 table.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables() {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

constexpr auto kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][128] == 0xEDB88320u);

#ifdef CXT_X86
// Folding constants for the reflected polynomial: x^(512+32), x^(512-32) mod P for the
// four-lane fold; x^(128+32), x^(128-32) for the one-lane fold; x^64 mod P; and the
// Barrett pair (floor(x^64 / P), P).
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldClmul(uint32_t reg, const unsigned char* p,
                                                            size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x1f7011641LL, 0x1db710641LL);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    // A macro, not a lambda: a lambda would not inherit this function's target.
#define load(q) _mm_loadu_si128(reinterpret_cast<const __m128i*>(q))
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    length -= 64;

#define CXT_FOLD(x, k, data) \
    x = _mm_xor_si128(       \
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data)
    while (length >= 64) {
        CXT_FOLD(x0, k1k2, load(p));
        CXT_FOLD(x1, k1k2, load(p + 16));
        CXT_FOLD(x2, k1k2, load(p + 32));
        CXT_FOLD(x3, k1k2, load(p + 48));
        p += 64;
        length -= 64;
    }
    CXT_FOLD(x0, k3k4, x1);
    CXT_FOLD(x0, k3k4, x2);
    CXT_FOLD(x0, k3k4, x3);
    while (length >= 16) {
        CXT_FOLD(x0, k3k4, load(p));
        p += 16;
        length -= 16;
    }
#undef CXT_FOLD
#undef load

    // 128 bits to 64, then to 32, then the Barrett reduction.
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x0, k3k4, 0x10), _mm_srli_si128(x0, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00),
                      _mm_srli_si128(x, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x, 1));
}
#endif
}  // namespace

uint32_t CxtHashCRC32::UpdateBytewise(uint32_t reg, const unsigned char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ kTables[0][(reg ^ data[i]) & 0xFF];
    return reg;
}

uint32_t CxtHashCRC32::UpdateSliced(uint32_t reg, const unsigned char* data, size_t length) {
    while (length >= 8) {
        const uint32_t lo = CxtLoadLE32(data) ^ reg;
        const uint32_t hi = CxtLoadLE32(data + 4);
        reg = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
              kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        data += 8;
        length -= 8;
    }
    return UpdateBytewise(reg, data, length);
}

uint32_t CxtHashCRC32::UpdateClmul(uint32_t reg, const unsigned char* data, size_t length) {
#ifdef CXT_X86
    if (length >= 64) {
        const size_t folded = length & ~size_t{15};
        reg = FoldClmul(reg, data, folded);
        data += folded;
        length -= folded;
    }
#endif
    return UpdateSliced(reg, data, length);
}

bool CxtHashCRC32::ClmulAvailable() {
    return CxtCpuFeatures::HasPclmul();
}

uint32_t CxtHashCRC32::Update(uint32_t reg, const unsigned char* data, size_t length) {
    static const bool clmul = ClmulAvailable();
    return clmul ? UpdateClmul(reg, data, length) : UpdateSliced(reg, data, length);
}

int32_t CxtHashCRC32::FromText(const char* text, uint32_t& reg) const {
    reg = ~Update(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    return CXT_OK;
}

int32_t CxtHashCRC32::FromFile(const std::string& name, uint32_t& reg, int64_t offset) const {
    CxtFileIO file;
    return FromFile(file, name, reg, offset);
}

int32_t CxtHashCRC32::FromFile(CxtFileIO& file, const std::string& name, uint32_t& reg,
                               int64_t offset) const {
    reg = 0xFFFFFFFFu;
    const int32_t status = CxtReadLoop(
        file, name, offset,
        [&reg](const unsigned char* data, uint32_t length) { reg = Update(reg, data, length); });
    // A failure gives the same register whether it came at the open, the seek or a read.
    if (status != CXT_OK) reg = 0xFFFFFFFFu;
    reg = ~reg;
    return status;
}
