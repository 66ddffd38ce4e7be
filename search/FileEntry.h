// One file met by a search, as its rows show it: a view of what the entry store keeps. The
// digest stays 16 bytes until it is shown or written (HashText). Texts are views into the
// store, valid while it lives and is not cleared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct FileEntry {
    int32_t groupId = -1;       // position of the first entry with the same digest; -1: none
    std::string_view folder;    // absolute, ending in the path separator
    std::string_view fileName;  // folder + fileName is the full path
    int64_t size = -1;          // bytes; -1 when the size cannot be read
    const unsigned char* digest = nullptr;  // the MD5 digest's 16 bytes; nullptr: none
    bool reference = false;                 // found under a reference folder

    // The digest as 32 lower-case hexadecimal digits, or "Error" when there is none.
    std::string HashText() const;
    std::string Path() const;
};
