// One file met by a search.
#pragma once

#include <cstdint>
#include <string>

struct FileEntry {
    int32_t groupId = -1;  // position of the first entry with the same digest; -1: no digest
    std::string folder;    // absolute, ending in the path separator
    std::string fileName;  // folder + fileName is the full path
    int64_t size = -1;     // bytes; -1 when the size cannot be read
    std::string hash;      // 32 lower-case hexadecimal digits, or "Error"
};
