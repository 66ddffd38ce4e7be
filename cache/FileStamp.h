// What tells that a file may have changed without reading it: where it lives (device and
// inode), its size, and its modification and change times in nanoseconds since 1970.
//
// The change time is what a cache can rely on: a user can put any modification time back,
// but the system sets the change time to its own clock at every change, and a file made
// anew (even one given an inode number freed before) starts with the time of its making.
#pragma once

#include <sys/stat.h>

#include <cstdint>

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;

    // The stamp of a file as stat() or fstat() saw it. A time past what 64 bits of
    // nanoseconds hold (before 1678 or after 2262) is pinned to the nearest limit.
    static FileStamp FromStat(const struct stat& st);

    bool operator==(const FileStamp&) const = default;
};
