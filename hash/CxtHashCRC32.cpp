/*
 * Builds eight CRC-32 tables at compile time and steps the register one byte or eight bytes at a
 * time. Update sends each call to the path CxtPathTable picks from UpdatePaths for this processor.
 */
#include "CxtHashCRC32.h"

#include <array>

#include "CxtBytes.h"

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
        // Table k entry: the table k-1 entry passed through one more zero byte, by shifting out
        // its low byte and folding that byte back through table 0.
        for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

constexpr auto kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][128] == 0xEDB88320u);

}  // namespace

uint32_t CxtHashCRC32::UpdateBytewise(uint32_t reg, const unsigned char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ kTables[0][(reg ^ data[i]) & 0xFF];
    return reg;
}

uint32_t CxtHashCRC32::UpdateSliced(uint32_t reg, const unsigned char* data, size_t length) {
    while (length >= 8) {
        // The register joins the first four bytes, little-endian, as in UpdateBytewise. Byte 0 is
        // followed by seven more bytes and so uses table 7, while byte 7 uses table 0.
        const uint32_t lo = CxtLoadLE32(data) ^ reg;
        const uint32_t hi = CxtLoadLE32(data + 4);
        reg = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
              kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        data += 8;
        length -= 8;
    }
    // The final 0 to 7 bytes go one at a time.
    return UpdateBytewise(reg, data, length);
}

std::span<const CxtHashCRC32::Path> CxtHashCRC32::UpdatePaths() {
    // The portable row needs no feature bit, so it fits any processor.
    static constexpr Path kPaths[] = {
#ifdef PAIRVEX_HASH_X86_64
        {"vpclmul512", CxtCpuFeatures::kVpclmul512, &UpdateVpclmul512},
#endif
#ifdef PAIRVEX_HASH_X86
        {"clmul", CxtCpuFeatures::kPclmul, &UpdateClmul},
#endif
        {"portable", 0, &UpdateSliced},
    };
    return kPaths;
}

uint32_t CxtHashCRC32::Update(uint32_t reg, const unsigned char* data, size_t length) {
    return CxtPathTable::Chosen<&UpdatePaths>().run(reg, data, length);
}
