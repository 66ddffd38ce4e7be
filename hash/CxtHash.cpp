#include "CxtHash.h"

#include <utility>

#include "CxtHashCRC32.h"

bool CxtHash::Compute(std::string& result) {
    int32_t status = CXT_E_ARGUMENT;
    std::string text;
    switch (m_algorithm) {
        case CXT_ALGO_CRC32:
            status = ComputeCRC32(text);
            break;
        case CXT_ALGO_GOST:
            status = HashGOST(text);
            break;
        case CXT_ALGO_MD2:
            status = HashMD2(text);
            break;
        case CXT_ALGO_MD4:
            status = HashMD4(text);
            break;
        case CXT_ALGO_MD5:
            status = HashMD5(text);
            break;
        case CXT_ALGO_SHA1:
            status = HashSHA1(text);
            break;
        case CXT_ALGO_SHA2:
            status = HashSHA2(text);
            break;
        default:
            break;
    }
    result = ApplyStyle(std::move(text), m_style);
    return status == CXT_OK;
}

int32_t CxtHash::ComputeCRC32(std::string& text) const {
    CxtHashCRC32 crc;
    uint32_t reg = 0xFFFFFFFFu;
    int32_t status = CXT_E_ARGUMENT;
    if (m_source == CXT_SOURCE_TEXT) {
        status = crc.FromText(m_text.c_str(), reg);
    } else if (m_source == CXT_SOURCE_FILE) {
        status = crc.FromFile(m_fileName, reg, m_offset);
    }
    // The register as eight hexadecimal digits, most significant first.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(reg >> 24), static_cast<unsigned char>(reg >> 16),
        static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg)};
    text = DigestText(bytes, sizeof bytes);
    return status;
}

std::string CxtHash::DigestText(const unsigned char* digest, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return text;
}

std::string CxtHash::ApplyStyle(std::string text, int32_t style) {
    if (style == CXT_STYLE_SPACED || style == CXT_STYLE_UPPER_SPACED) {
        std::string spaced;
        spaced.reserve(text.size() + text.size() / 2);
        for (size_t i = 0; i < text.size(); ++i) {
            spaced += text[i];
            if (i % 2 == 1) spaced += ' ';
        }
        text = std::move(spaced);
    }
    if (style == CXT_STYLE_UPPER || style == CXT_STYLE_UPPER_SPACED) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}
