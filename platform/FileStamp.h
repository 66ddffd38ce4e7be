// What the system says of an open file: where it lives, how long it is and when it last
// changed. Two stamps of one file that differ in size or times mean its bytes may differ.
#pragma once

#include <cstdint>

struct FileStamp {
    uint64_t device = 0;  // device, or volume serial number
    uint64_t inode = 0;   // inode, or file index
    int64_t size = -1;    // bytes; -1 when unknown
    int64_t mtimeNs = 0;  // last write, nanoseconds since 1970
    int64_t ctimeNs = 0;  // last change of content or attributes (inode change), likewise
    uint32_t links = 0;   // names the file has
    bool regular = true;  // a regular file (not a folder, device, FIFO or socket)

    // The same file with the same length and times.
    bool SameContentAs(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               mtimeNs == other.mtimeNs && ctimeNs == other.ctimeNs;
    }
};
