// What the system says of a file: where it lives, how long it is and when it last changed.
// Two stamps of one file that differ in size or times mean its bytes may differ.
//
// The change time is what a cache can rely on: a user can put any modification time back,
// but the system sets the change time to its own clock at every change, and a file made
// anew (even one given an inode number freed before) starts with the time of its making.
#pragma once

#include <cstdint>

#ifndef _WIN32
struct stat;
#endif

struct FileStamp {
    uint64_t device = 0;  // device, or volume serial number
    uint64_t inode = 0;   // inode, or file index
    int64_t size = -1;    // bytes; -1 when unknown
    int64_t mtimeNs = 0;  // last write, nanoseconds since 1970
    int64_t ctimeNs = 0;  // last change of content or attributes (inode change), likewise
    uint32_t links = 0;   // names the file has
    bool regular = true;  // a regular file (not a folder, device, FIFO or socket)

#ifndef _WIN32
    // The stamp of a file as stat() or fstat() saw it. A time past what 64 bits of
    // nanoseconds hold (before 1678 or after 2262) is pinned to the nearest limit.
    static FileStamp FromStat(const struct stat& st);
#endif

    // The same file with the same length and times (its names and kind are no part of it).
    bool operator==(const FileStamp& other) const { return SameContentAs(other); }
    bool SameContentAs(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               mtimeNs == other.mtimeNs && ctimeNs == other.ctimeNs;
    }
};
