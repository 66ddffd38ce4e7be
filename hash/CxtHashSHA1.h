// SHA-1 (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CxtFileIO;

class CxtHashSHA1 {
public:
    uint32_t m_count[2];  // message bytes absorbed, low word first
    uint32_t m_state[5];  // H0..H4
    unsigned char m_buffer[64];

    static constexpr uint32_t kDigestSize = 20;

    void Init();
    void Update(const void* data, uint32_t length);
    void Final(unsigned char* digest);

    // The engine file routine: CXT_OK with the digest written, or CXT_E_HASH.
    int32_t HashFile(const std::string& name, int64_t offset, unsigned char* digest);
    int32_t HashFile(CxtFileIO& file, const std::string& name, int64_t offset,
                     unsigned char* digest);

    // Compresses count consecutive 64-byte blocks into state. The portable path and the
    // one with the processor's SHA instructions, public so that tests can compare them.
    static void CompressPortable(uint32_t* state, const unsigned char* blocks, size_t count);
    static void CompressShaNi(uint32_t* state, const unsigned char* blocks, size_t count);
    static bool ShaNiAvailable();

private:
    static void Compress(uint32_t* state, const unsigned char* blocks, size_t count);
};
