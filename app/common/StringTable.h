// The program's user-visible texts, by resource id, in UTF-8. The Windows resource script
// carries the same table; a test keeps the two equal.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_SELECT_FOLDER = 102;
inline constexpr int IDS_INVALID_FOLDER = 103;
inline constexpr int IDS_SCAN_DONE = 104;
inline constexpr int IDS_CONFIRM_QUIT = 105;
inline constexpr int IDS_PROGRESS = 106;
inline constexpr int IDS_FINISHED = 107;
inline constexpr int IDS_EXPORT_DONE = 108;
inline constexpr int IDS_EXPORT_ERROR = 109;

class StringTable {
public:
    // The text of a string id, or an empty string for an unknown id.
    static std::string Load(int id);
    // IDS_PROGRESS or IDS_FINISHED with the file and byte counts filled in.
    static std::string FormatStatus(int id, int32_t fileCount, int64_t byteCount);
};
