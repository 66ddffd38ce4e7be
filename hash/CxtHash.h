// One hash request: which algorithm, over which input (a text, or a file from a start
// offset to its end), and in which hexadecimal style the digest is wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CxtDefs.h"

class CxtHash {
public:
    std::string m_text;      // input when m_source is CXT_SOURCE_TEXT
    std::string m_fileName;  // input when m_source is CXT_SOURCE_FILE, passed on unchanged
    int32_t m_algorithm = 0;
    int32_t m_style = 0;
    int32_t m_source = 0;
    int32_t m_sha2Size = 0;  // 1..3: SHA-256, SHA-384, SHA-512; 0 selects none
    int64_t m_offset = 0;    // where reading starts; reading always runs to the end

    // Fills result in every case and returns true exactly when the computation succeeded.
    bool Compute(std::string& result);

    // Each byte as two lower-case hexadecimal digits, high nibble first.
    static std::string DigestText(const unsigned char* digest, size_t length);
    // Applies an output style to a digest text: blanks after each pair (2, 4), upper case
    // (3, 4); any other style leaves the text as it is.
    static std::string ApplyStyle(std::string text, int32_t style);
};
