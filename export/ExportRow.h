// One row of a search's results as every export format sees it (the entry's view: group id,
// folder, name, size, digest bytes, reference mark), and the rows an export writes.
#pragma once

#include <cstddef>

#include "FileEntry.h"

using ExportRow = FileEntry;

// The rows an export writes, in order. In a duplicates-only export the rows of one group are
// consecutive and share their group id, groups in the order of their first file.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual size_t Count() const = 0;
    virtual ExportRow Row(size_t index) const = 0;
};
