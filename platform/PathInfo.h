// What the walk asks of the system about one path: is it a folder, how large is it, and
// which byte separates its parts. PathInfoPosix.cpp or PathInfoWin32.cpp is chosen by the
// build.
#pragma once

#include <cstdint>
#include <string>

class PathInfo {
public:
    // '/' on POSIX, '\' on Windows.
    static const char kSeparator;

    // True when the path names an existing folder (links followed).
    static bool IsFolder(const std::string& path);
    // The size in bytes, or -1 when the path's attributes cannot be read (links followed).
    static int64_t FileSize(const std::string& path);
    // The text with one separator appended, unless it is empty or already ends in one.
    static std::string AddTrailingSeparator(const std::string& path);
};
