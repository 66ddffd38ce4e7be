/*
 * Adapts owned test rows to the export view, records how far a writer has read, and builds fixed
 * digests and their hex text for expected values.
 */
#include "TestRows.h"

#include <algorithm>

ExportRow TestRows::Row(size_t index) const {
    const TestRow& row = m_rows.at(index);
    // Reading row 4 and then row 2 leaves 5; a bad index throws in at() before the count changes.
    m_readSoFar = std::max(m_readSoFar, index + 1);
    ExportRow out;
    out.groupId = row.groupId;
    out.folder = row.folder;
    out.fileName = row.fileName;
    out.size = row.size;
    // Points into m_rows, so it is valid only while the vector is unchanged; null means the row
    // has no digest.
    out.digest = row.digest ? row.digest->data() : nullptr;
    out.reference = row.reference;
    return out;
}

std::array<unsigned char, 16> TestRows::Digest(int seed) {
    std::array<unsigned char, 16> digest{};
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<unsigned char>((seed * 37 + static_cast<int>(i) * 11 + 5) & 0xFF);
    return digest;
}

std::string TestRows::Hex(const std::array<unsigned char, 16>& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : digest) {
        text += kDigits[byte / 16];
        text += kDigits[byte % 16];
    }
    return text;
}
