// MD4 (RFC 1320).
#pragma once

#include <cstddef>
#include <cstdint>

class CxtHashMD4 {
public:
    uint32_t m_state[4];  // A, B, C, D
    uint32_t m_count[2];  // message length in bits, low word first
    unsigned char m_buffer[64];

    static constexpr uint32_t kDigestSize = 16;

    void Init();
    void Update(const void* data, uint32_t length);
    // Writes the digest, then clears the whole record.
    void Final(unsigned char* digest);
    // Compresses count consecutive 64-byte blocks (the pending buffer or caller data).
    void Compress(const unsigned char* blocks, size_t count);
};
