// One row of a search's results as every export format sees it: what the search recorded of
// a file, with its digest as bytes. Texts are views into the rows' owner, valid while it lives
// and is not changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct ExportRow {
    int32_t groupId = -1;  // position of the first row with the same digest; -1: no digest
    std::string_view folder;  // absolute, ending in the path separator
    std::string_view fileName;
    int64_t size = -1;                      // bytes; -1 when the size could not be read
    const unsigned char* digest = nullptr;  // the 16 bytes of the MD5 digest; nullptr: failed
    bool reference = false;                 // found under a reference folder
};

// The rows an export writes, in order. In a duplicates-only export the rows of one group are
// consecutive and share their group id, groups in the order of their first file.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual size_t Count() const = 0;
    virtual ExportRow Row(size_t index) const = 0;
};
