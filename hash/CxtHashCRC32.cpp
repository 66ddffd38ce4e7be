#include "CxtHashCRC32.h"

#include <array>
#include <cstring>

#include "CxtBytes.h"
#include "CxtCpuFeatures.h"
#include "CxtDefs.h"
#include "CxtFileIO.h"
#include "CxtReadLoop.h"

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

#ifndef PAIRVEX_HASH_X86
// No carry-less multiply in this build (CxtHashCRC32X86.cpp is x86 only); ClmulAvailable
// says so, and a test forcing the path gets the sliced one.
uint32_t CxtHashCRC32::UpdateClmul(uint32_t reg, const unsigned char* data, size_t length) {
    return UpdateSliced(reg, data, length);
}
#endif

bool CxtHashCRC32::ClmulAvailable() {
#ifdef PAIRVEX_HASH_X86
    return CxtCpuFeatures::HasPclmul();
#else
    return false;
#endif
}

#ifndef PAIRVEX_HASH_X86_64
// The zmm folding is built for x86-64 only (CxtHashCRC32Avx512.cpp).
uint32_t CxtHashCRC32::UpdateVpclmul512(uint32_t reg, const unsigned char* data, size_t length) {
    return UpdateClmul(reg, data, length);
}
#endif

bool CxtHashCRC32::Vpclmul512Available() {
#ifdef PAIRVEX_HASH_X86_64
    return CxtCpuFeatures::HasVpclmul512();
#else
    return false;
#endif
}

uint32_t CxtHashCRC32::Update(uint32_t reg, const unsigned char* data, size_t length) {
    static const auto update = Vpclmul512Available() ? UpdateVpclmul512
                               : ClmulAvailable()    ? UpdateClmul
                                                     : UpdateSliced;
    return update(reg, data, length);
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
