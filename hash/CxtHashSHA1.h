// SHA-1 (FIPS 180-2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "CxtPathTable.h"

class CxtHashSHA1 {
public:
    // Compresses count consecutive 64-byte blocks into state.
    using CompressFn = void (*)(uint32_t* state, const unsigned char* blocks, size_t count);
    using Path = CxtPath<CompressFn>;

    uint32_t m_count[2];  // message bytes absorbed, low word first
    uint32_t m_state[5];  // H0..H4
    unsigned char m_buffer[64];
    // The compression Update and Final run: the chosen path, unless a test puts another row
    // of CompressPaths() in its place.
    CompressFn m_compress = CxtPathTable::Chosen<&CompressPaths>().run;

    static constexpr uint32_t kDigestSize = 20;

    void Init();
    void Update(const void* data, uint32_t length);
    void Final(unsigned char* digest);

    // The compressions built into this program, best first: the processor's SHA
    // instructions (x86 builds), then the portable one.
    static std::span<const Path> CompressPaths();

private:
    static void CompressPortable(uint32_t* state, const unsigned char* blocks, size_t count);
    // CxtHashSHA1X86.cpp, built for x86 only.
    static void CompressShaNi(uint32_t* state, const unsigned char* blocks, size_t count);
};
