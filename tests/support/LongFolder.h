// A folder of large files that take no room on disk, enough to keep a search busy for far
// longer than any test lets it run; made once per test program, on first use, and removed
// when its tests have run.
#pragma once

#include <cstdint>
#include <string>

#include "TempDir.h"

class LongFolder {
public:
    static constexpr int kFiles = 400;
    static constexpr int64_t kFileSize = int64_t{32} << 20;

    // The folder: files big1000.bin, big1001.bin, ... of kFileSize zero bytes each.
    static const TempDir& Get();
    // A file of the given size that takes no room on disk: hashing it still reads every
    // byte.
    static void MakeSparse(const std::string& path, int64_t size);
};
