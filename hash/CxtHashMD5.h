// MD5 (RFC 1321).
#pragma once

#include <cstdint>
#include <string>

class CxtFileIO;

class CxtHashMD5 {
public:
    uint32_t m_count[2];  // message length in bits, low word first
    uint32_t m_state[4];  // A, B, C, D
    unsigned char m_buffer[64];
    unsigned char m_digest[16];

    void Init();
    void Update(const void* data, uint32_t length);
    void Final();

    // The engine file routine: CXT_OK with the digest in m_digest, or CXT_E_HASH.
    int32_t HashFile(const std::string& name, int64_t offset);
    int32_t HashFile(CxtFileIO& file, const std::string& name, int64_t offset);

private:
    void Compress(const unsigned char* block);
};
