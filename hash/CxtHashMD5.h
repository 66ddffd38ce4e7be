// MD5 (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

class CxtHashMD5 {
public:
    uint32_t m_count[2];  // message length in bits, low word first
    uint32_t m_state[4];  // A, B, C, D
    unsigned char m_buffer[64];

    static constexpr uint32_t kDigestSize = 16;

    void Init();
    void Update(const void* data, uint32_t length);
    void Final(unsigned char* digest);
    // Compresses count consecutive 64-byte blocks (the pending buffer or caller data).
    void Compress(const unsigned char* blocks, size_t count);
};
