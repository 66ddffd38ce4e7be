// GOST R 34.11-94 with the test parameter set of the standard (the S-boxes of its own
// examples). 256-bit values are eight 32-bit words, least significant first; digest byte 0
// is the least significant byte of the final hash value.
#pragma once

#include <cstdint>

class CxtHashGOST {
public:
    uint32_t m_sum[8];     // control sum: all message blocks added modulo 2^256
    uint32_t m_hash[8];    // chaining value H
    uint32_t m_length[8];  // message length in bits (words 0 and 1 counted)
    unsigned char m_buffer[32];
    uint32_t m_count;  // pending bytes in m_buffer; 32 is a full block not hashed yet

    static constexpr uint32_t kDigestSize = 32;

    // The round-function tables: Tj[b] is byte b of a word at byte position j put through
    // its two S-box rows and rotated left by 11.
    struct Tables {
        uint32_t t[4][256];
    };
    // The S-box parameter set: rows K1..K8, K1 acting on the least significant nibble.
    using SBoxes = unsigned char[8][16];
    static const SBoxes kTestParamSet;

    void Init();
    void Update(const void* data, uint32_t length);
    // Finishes the message and writes the digest; the record is not wiped.
    void Final(unsigned char* digest);
    // Takes one 32-byte block carrying bits message bits into the sum, H and the length.
    void HashBlock(const unsigned char* block, uint32_t bits);
    // The step function: replaces hash by its compression with block.
    static void Compress(uint32_t* hash, const uint32_t* block);

    // The process-wide tables, built from the test parameter set on first use under a
    // one-time guard, read-only afterwards.
    static const Tables& GetTables();
    static void BuildTables(const SBoxes& sbox, Tables& tables);

private:
    static void Compress(const Tables& tables, uint32_t* hash, const uint32_t* block);
    void HashBlock(const Tables& tables, const unsigned char* block, uint32_t bits);
};
