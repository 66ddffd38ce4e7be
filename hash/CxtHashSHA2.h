// SHA-256, SHA-384 and SHA-512 (FIPS 180-2) in one engine; Init chooses the variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "CxtPathTable.h"

class CxtHashSHA2 {
public:
    // Compress count consecutive blocks into the state: 64-byte blocks of SHA-256, 128-byte
    // blocks of SHA-384 and SHA-512.
    using Compress256Fn = void (*)(uint32_t* state, const unsigned char* blocks, size_t count);
    using Compress512Fn = void (*)(uint64_t* state, const unsigned char* blocks, size_t count);
    using Path256 = CxtPath<Compress256Fn>;
    using Path512 = CxtPath<Compress512Fn>;

    // SHA-256 uses the 32-bit form (64-byte blocks, a 64-bit byte count in m_count[0]);
    // SHA-384 and SHA-512 the 64-bit form (128-byte blocks, a 128-bit byte count).
    uint64_t m_count[2] = {};  // message bytes absorbed, low word first
    union State {
        uint32_t h32[8];
        uint64_t h64[8];
    } m_state = {};
    unsigned char m_buffer[128] = {};
    uint32_t m_digestSize = 0;  // 32, 48 or 64; anything else means no variant is set

    // The compressions Update and Final run: the chosen paths, unless a test puts another row
    // of Compress256Paths() or Compress512Paths() in their place.
    Compress256Fn m_compress256 = CxtPathTable::Chosen<&Compress256Paths>().run;
    Compress512Fn m_compress512 = CxtPathTable::Chosen<&Compress512Paths>().run;

    static constexpr uint32_t kMaxDigestSize = 64;

    // size in bits (256, 384, 512) or bytes (32, 48, 64). Returns 0, or 1 for any other
    // size, changing nothing.
    int32_t Init(uint32_t size);
    // Both do nothing when no variant is set.
    void Update(const void* data, uint32_t length);
    void Final(unsigned char* digest);

    // The compressions built into this program, best first. SHA-256: the processor's SHA
    // instructions (x86 builds), then the portable one. SHA-384/512: two blocks at a time with
    // both message schedules in ymm registers, rotating with AVX-512 F and VL, or with AVX2
    // and BMI2 (x86-64 builds), then the portable one.
    static std::span<const Path256> Compress256Paths();
    static std::span<const Path512> Compress512Paths();

private:
    static void Compress256Portable(uint32_t* state, const unsigned char* blocks, size_t count);
    static void Compress512Portable(uint64_t* state, const unsigned char* blocks, size_t count);
    // CxtHashSHA2X86.cpp, built for x86 only.
    static void Compress256ShaNi(uint32_t* state, const unsigned char* blocks, size_t count);
    // CxtHashSHA512Avx2.cpp and CxtHashSHA512Avx512.cpp, built for x86-64 only.
    static void Compress512Avx2(uint64_t* state, const unsigned char* blocks, size_t count);
    static void Compress512Avx512(uint64_t* state, const unsigned char* blocks, size_t count);
};
