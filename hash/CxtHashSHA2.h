// SHA-256, SHA-384 and SHA-512 (FIPS 180-2) in one engine; Init chooses the variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CxtFileIO;

class CxtHashSHA2 {
public:
    // SHA-256 uses the 32-bit form (64-byte blocks, a 64-bit byte count in m_count[0]);
    // SHA-384 and SHA-512 the 64-bit form (128-byte blocks, a 128-bit byte count).
    uint64_t m_count[2] = {};  // message bytes absorbed, low word first
    union State {
        uint32_t h32[8];
        uint64_t h64[8];
    } m_state = {};
    unsigned char m_buffer[128] = {};
    uint32_t m_digestSize = 0;  // 32, 48 or 64; anything else means no variant is set

    using Compress512Fn = void (*)(uint64_t* state, const unsigned char* blocks, size_t count);
    // The SHA-384/512 compression Update and Final use: the fastest this processor runs,
    // unless a test puts another in its place.
    Compress512Fn m_compress512 = Compress512Chosen();

    static constexpr uint32_t kMaxDigestSize = 64;

    // size in bits (256, 384, 512) or bytes (32, 48, 64). Returns 0, or 1 for any other
    // size, changing nothing.
    int32_t Init(uint32_t size);
    // Both do nothing when no variant is set.
    void Update(const void* data, uint32_t length);
    void Final(unsigned char* digest);

    // The engine file routine: CXT_OK with the digest written (nothing for an unknown
    // size), or CXT_E_HASH.
    int32_t HashFile(const std::string& name, uint32_t size, int64_t offset, unsigned char* digest);
    int32_t HashFile(CxtFileIO& file, const std::string& name, uint32_t size, int64_t offset,
                     unsigned char* digest);

    // Compress count consecutive blocks into the state: the portable paths and, for
    // SHA-256, the one with the processor's SHA instructions; public so that tests can
    // compare them.
    static void Compress256Portable(uint32_t* state, const unsigned char* blocks, size_t count);
    static void Compress256ShaNi(uint32_t* state, const unsigned char* blocks, size_t count);
    static void Compress512Portable(uint64_t* state, const unsigned char* blocks, size_t count);
    static bool ShaNiAvailable();
    // SHA-512 two blocks at a time, both message schedules in ymm registers (x86-64 with
    // AVX2 and BMI2, as VectorAvailable says); and that with AVX-512 F and VL rotates.
    static bool VectorAvailable();
    static void Compress512Pairs(uint64_t* state, const unsigned char* blocks, size_t count);
    static void Compress512Avx512(uint64_t* state, const unsigned char* blocks, size_t count);
    static bool Avx512Available();
    // AVX-512 pairs, else AVX2 pairs, else portable; decided once.
    static Compress512Fn Compress512Chosen();

private:
    static void Compress256(uint32_t* state, const unsigned char* blocks, size_t count);
};
