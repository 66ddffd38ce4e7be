/*
 * Computes MD2 digests. Update gathers input in 16-byte pieces in m_buffer and runs Compress on
 * each full piece, which folds it into the 48-byte state and the running checksum. Final pads,
 * feeds the checksum itself as one more block through the same Update path, takes the first 16
 * state bytes and resets everything with Init, as the destructor also does.
 */
#include "CxtHashMD2.h"

#include <cstring>

namespace {
// The permutation of 0..255 built from the digits of pi.
constexpr unsigned char kS[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20};

// Checked at compile time: with 256 entries, finding no value twice means every byte value appears
// exactly once, so an edit that breaks the table fails the build.
constexpr bool IsPermutation() {
    bool seen[256] = {};
    for (unsigned char v : kS) {
        if (seen[v]) return false;
        seen[v] = true;
    }
    return true;
}
static_assert(IsPermutation());
}  // namespace

CxtHashMD2::~CxtHashMD2() {
    Init();
}

void CxtHashMD2::Init() {
    std::memset(m_state, 0, sizeof m_state);
    std::memset(m_checksum, 0, sizeof m_checksum);
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count = 0;
}

void CxtHashMD2::Compress() {
    unsigned char* x = m_state;
    // The checksum chain starts from the final byte of the previous block's checksum, so
    // consecutive blocks are linked through it.
    unsigned char last = m_checksum[15];
    for (int i = 0; i < 16; ++i) {
        x[16 + i] = m_buffer[i];
        x[32 + i] = static_cast<unsigned char>(m_buffer[i] ^ x[i]);
        // Exclusive-or with the old checksum byte, as the reference code does.
        m_checksum[i] ^= kS[m_buffer[i] ^ last];
        last = m_checksum[i];
    }
    // Eighteen passes over all 48 bytes; t carries from byte to byte, and after pass j it grows by
    // j modulo 256 (unchanged after pass 0, plus 1 after pass 1).
    unsigned t = 0;
    for (unsigned j = 0; j < 18; ++j) {
        for (int k = 0; k < 48; ++k) {
            x[k] ^= kS[t];
            t = x[k];
        }
        t = (t + j) & 0xFF;
    }
}

void CxtHashMD2::Update(const void* data, uint32_t length) {
    const unsigned char* in = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // Takes only what fills the buffer: with 10 bytes pending and 20 given, 6 go in and
        // trigger a compression, and the other 14 wait.
        const uint32_t n = length < 16 - m_count ? length : 16 - m_count;
        std::memcpy(m_buffer + m_count, in, n);
        m_count += n;
        in += n;
        length -= n;
        if (m_count == 16) {
            Compress();
            m_count = 0;
        }
    }
}

void CxtHashMD2::Final(unsigned char* digest) {
    unsigned char padding[16];
    // m_count is 0..15 here because Update compresses as soon as 16 bytes gather, so n is 1..16;
    // an empty buffer gets a whole block of sixteen 16s.
    const uint32_t n = 16 - m_count;
    std::memset(padding, static_cast<int>(n), n);
    Update(padding, n);
    // Copied first: the compression of this block changes the checksum.
    unsigned char checksum[16];
    std::memcpy(checksum, m_checksum, sizeof checksum);
    Update(checksum, sizeof checksum);
    std::memcpy(digest, m_state, 16);
    Init();
}
