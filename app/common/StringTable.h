// The program's user-visible texts, by resource id, in UTF-8. The Windows resource script
// carries the same table; a test keeps the two equal.
#pragma once

#include <cstdint>
#include <initializer_list>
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

// pairvex-cli's own texts, absent from the Windows resource script. Their "%s" take values
// filled in by Fill.
inline constexpr int IDS_DUPLICATES_SUMMARY = 201;
inline constexpr int IDS_SIZE_BYTE = 202;  // 0 and 1
inline constexpr int IDS_SIZE_BYTES = 203;
inline constexpr int IDS_SIZE_KIB = 204;  // to IDS_SIZE_EIB, each unit 1024 times the last
inline constexpr int IDS_SIZE_MIB = 205;
inline constexpr int IDS_SIZE_GIB = 206;
inline constexpr int IDS_SIZE_TIB = 207;
inline constexpr int IDS_SIZE_PIB = 208;
inline constexpr int IDS_SIZE_EIB = 209;
inline constexpr int IDS_CHECK_OK = 210;
inline constexpr int IDS_CHECK_FAILED = 211;
inline constexpr int IDS_CHECK_UNREADABLE = 212;
inline constexpr int IDS_CHECK_MALFORMED = 213;
inline constexpr int IDS_CHECK_WRONG_LENGTH = 214;
inline constexpr int IDS_CHECK_TOTALS = 215;
inline constexpr int IDS_CHECK_NO_LINE = 216;
inline constexpr int IDS_CHECK_LIST_ERROR = 217;

class StringTable {
public:
    // The text of a string id, or an empty string for an unknown id.
    static std::string Load(int id);
    // IDS_PROGRESS or IDS_FINISHED with the file and byte counts filled in.
    static std::string FormatStatus(int id, int32_t fileCount, int64_t byteCount);

    // The text of id with each "%s" replaced by the next value, in order.
    static std::string Fill(int id, std::initializer_list<std::string> values);
    // A count of bytes for people: "512 octets" below 1 Kio, otherwise the size in the
    // largest binary unit it reaches, with one decimal, and the exact count, as in
    // "1,3 Mio (1 363 148 octets)".
    static std::string FormatSize(uint64_t bytes);
    // IDS_DUPLICATES_SUMMARY with its figures.
    static std::string FormatDuplicates(int64_t groups, int64_t files, int64_t duplicates,
                                        uint64_t freedBytes);
};
