/*
 * Runs a CxtHash request: Compute finds the algorithm, lets its driver fill an unstyled digest
 * text, then styles that text into result.
 */
#include "CxtHash.h"

#include <utility>

#include "CxtAlgorithms.h"
#include "CxtDriver.h"

bool CxtHash::Compute(std::string& result) {
    int32_t status = CXT_E_ARGUMENT;
    std::string text;
    // When Find gives no algorithm, status stays CXT_E_ARGUMENT and text stays empty, so result is
    // an empty string.
    if (const CxtAlgorithm* algorithm = CxtAlgorithms::Find(m_algorithm, m_sha2Size)) {
        status =
            algorithm->driver->compute(*algorithm, {m_source, m_text, m_fileName, m_offset}, text);
    }
    result = ApplyStyle(std::move(text), m_style);
    return status == CXT_OK;
}

std::string CxtHash::DigestText(const unsigned char* digest, size_t length) {
    return CxtDigestText(digest, length);
}

std::string CxtHash::ApplyStyle(std::string text, int32_t style) {
    if (style == CXT_STYLE_SPACED || style == CXT_STYLE_UPPER_SPACED) {
        std::string spaced;
        spaced.reserve(text.size() + text.size() / 2);
        for (size_t i = 0; i < text.size(); ++i) {
            spaced += text[i];
            // A blank follows every second digit, the last pair included: "a7f0" becomes "a7 f0 ".
            // This is exactly the reserved size.
            if (i % 2 == 1) spaced += ' ';
        }
        text = std::move(spaced);
    }
    if (style == CXT_STYLE_UPPER || style == CXT_STYLE_UPPER_SPACED) {
        for (char& c : text) {
            // Digest text holds only 0-9 and a-f, so the range check leaves digits and blanks
            // unchanged.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}
