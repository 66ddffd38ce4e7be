// What the walk asks of the system about one path: is it a folder, how large is it, and
// which byte separates its parts. PathInfoPosix.cpp or PathInfoWin32.cpp is chosen by the
// build.
#pragma once

#include <cstdint>
#include <string>

#include "FileStamp.h"

class PathInfo {
public:
    // '/' on POSIX, '\' on Windows.
    static const char kSeparator;

    // True when the path names an existing folder (links followed).
    static bool IsFolder(const std::string& path);
    // The size in bytes, or -1 when the path's attributes cannot be read (links followed).
    static int64_t FileSize(const std::string& path);
    // Which file the path names (device and inode, or volume and file index; links
    // followed); false when the system cannot tell.
    static bool FileIdentity(const std::string& path, uint64_t& device, uint64_t& inode);
    // The stamp of the file the path names (links followed); false when it cannot be read.
    static bool Stamp(const std::string& path, FileStamp& stamp);
    // True when the path itself is a symbolic link.
    static bool IsLink(const std::string& path);
    // The folder's text made absolute and ending in the separator (POSIX: "." and ".."
    // resolved on the text alone, links left alone, so "link/.." is the folder holding the
    // link; Windows: GetFullPathNameA). Empty when it cannot be made.
    static std::string AbsoluteFolder(const std::string& path);
    // The text with one separator appended, unless it is empty or already ends in one.
    static std::string AddTrailingSeparator(const std::string& path);
};
