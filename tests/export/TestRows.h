// Rows an export test hands to a writer: owned texts and digests, each row as the search
// would give it. Records how far the writer has read, so a test can tell whether it writes
// as it reads.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ExportRow.h"

struct TestRow {
    int32_t groupId = -1;
    std::string folder;
    std::string fileName;
    int64_t size = -1;
    std::optional<std::array<unsigned char, 16>> digest;  // none: the file could not be hashed
    bool reference = false;
};

class TestRows : public ExportRows {
public:
    explicit TestRows(std::vector<TestRow> rows) : m_rows(std::move(rows)) {}

    size_t Count() const override { return m_rows.size(); }
    ExportRow Row(size_t index) const override;

    const std::vector<TestRow>& Rows() const { return m_rows; }
    // One more than the highest index read so far.
    size_t ReadSoFar() const { return m_readSoFar; }

    // A digest of 16 bytes that differs for every seed.
    static std::array<unsigned char, 16> Digest(int seed);
    // The digest as 32 lower-case hexadecimal digits, written here independently of the
    // writers' own conversion.
    static std::string Hex(const std::array<unsigned char, 16>& digest);

private:
    std::vector<TestRow> m_rows;
    mutable size_t m_readSoFar = 0;
};
