/*
 * Spells a digest in lower-case hex and applies the shared request rules. A text is given to the
 * engine as one piece, a file goes through CxtFileHash, and the digest is spelled out only on
 * success.
 */
#include "CxtDriver.h"

#include "CxtAlgorithms.h"
#include "CxtDefs.h"
#include "CxtFileHash.h"

std::string CxtDigestText(const unsigned char* digest, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        // For the byte 0xA7, the high nibble picks 'a' and the low nibble picks '7', giving "a7".
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return text;
}

int32_t CxtDriveRequest(const CxtAlgorithm& algorithm, const CxtInput& input, std::string& text) {
    unsigned char digest[CXT_MAX_DIGEST] = {};
    if (input.source == CXT_SOURCE_TEXT) {
        const std::string_view whole(input.text);
        algorithm.driver->hashPieces({&whole, 1}, digest);
    } else if (input.source != CXT_SOURCE_FILE || input.fileName.empty() ||
               CxtFileHash::Hash(algorithm, input.fileName, input.offset, digest) != CXT_OK) {
        // Reached for an unknown source, for an empty name (no open is tried) or for a failed file
        // hash.
        text.clear();
        return CXT_E_HASH;
    }
    text = CxtDigestText(digest, algorithm.digestSize);
    return CXT_OK;
}
