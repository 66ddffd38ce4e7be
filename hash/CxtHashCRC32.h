// CRC-32 of ISO 3309 / ITU-T V.42 (reflected polynomial 0xEDB88320). The caller owns the
// register; both routines start it at 0xFFFFFFFF and end with its complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CxtFileIO;

class CxtHashCRC32 {
public:
    CxtHashCRC32() = default;
    virtual ~CxtHashCRC32() = default;

    // The text is taken up to its first byte 0. Returns CXT_OK.
    int32_t FromText(const char* text, uint32_t& reg) const;
    // CXT_OK, or CXT_E_HASH when the file cannot be opened, positioned or read to its end;
    // the register then holds the complement of 0xFFFFFFFF.
    int32_t FromFile(const std::string& name, uint32_t& reg, int64_t offset) const;
    int32_t FromFile(CxtFileIO& file, const std::string& name, uint32_t& reg, int64_t offset) const;

    // Runs the update step over data on a register (no start value, no complement),
    // through the fastest path this processor has.
    static uint32_t Update(uint32_t reg, const unsigned char* data, size_t length);
    // The paths, public so that tests can hold them against each other: one table step
    // per byte; eight bytes per step with eight tables; carry-less multiply folding.
    static uint32_t UpdateBytewise(uint32_t reg, const unsigned char* data, size_t length);
    static uint32_t UpdateSliced(uint32_t reg, const unsigned char* data, size_t length);
    static uint32_t UpdateClmul(uint32_t reg, const unsigned char* data, size_t length);
    static bool ClmulAvailable();
    // Folding on zmm registers (x86-64 with AVX-512 and VPCLMULQDQ, as Vpclmul512Available
    // says); runs under 256 bytes go to UpdateClmul.
    static uint32_t UpdateVpclmul512(uint32_t reg, const unsigned char* data, size_t length);
    static bool Vpclmul512Available();
};
