// The program's user-visible texts, by resource id, in UTF-8. The Windows resource script
// carries the same table; a test keeps the two equal.
#pragma once

#include <cstdint>
#include <string>

#include "StringIds.h"

class StringTable {
public:
    // The text of a string id, or an empty string for an unknown id.
    static std::string Load(int id);
    // IDS_PROGRESS or IDS_FINISHED with the file and byte counts filled in.
    static std::string FormatStatus(int id, int32_t fileCount, int64_t byteCount);
};
