// MD2 (RFC 1319).
#pragma once

#include <cstdint>

class CxtHashMD2 {
public:
    unsigned char m_state[48] = {};  // X: chaining state, block copy, their exclusive-or
    unsigned char m_checksum[16] = {};
    unsigned char m_buffer[16] = {};
    uint32_t m_count = 0;  // pending bytes in m_buffer

    static constexpr uint32_t kDigestSize = 16;

    CxtHashMD2() = default;
    // Wipes the state.
    virtual ~CxtHashMD2();
    CxtHashMD2(const CxtHashMD2&) = delete;
    CxtHashMD2& operator=(const CxtHashMD2&) = delete;

    void Init();
    void Update(const void* data, uint32_t length);
    // Writes the digest, then clears every field: the object is ready for a new message.
    void Final(unsigned char* digest);

private:
    void Compress();
};
