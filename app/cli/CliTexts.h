// The figures pairvex-cli shows people, in the user's language: the status line of a search,
// sizes, and the summary of the duplicates.
#pragma once

#include <cstdint>
#include <string>

class CliTexts {
public:
    enum class Status { Progress, Finished, Interrupted };

    // The status line with the file and byte counts of the search so far.
    static std::string FormatStatus(Status status, int32_t fileCount, int64_t byteCount);
    // A count of bytes for people: "512 bytes" below 1 KiB, otherwise the size in the
    // largest binary unit it reaches, with one decimal, and the exact count, as in
    // "1.3 MiB (1,363,148 bytes)"; separators and units as the language writes them.
    static std::string FormatSize(uint64_t bytes);
    // The groups of duplicates, their files, the copies beyond the first of each group and
    // the bytes those copies take.
    static std::string FormatDuplicates(int64_t groups, int64_t files, int64_t duplicates,
                                        uint64_t freedBytes);
    // How far the reading of a duplicates search has come in one of its two stages (1: the
    // ends of files, 2: whole files), and the seconds it may take yet (-1: not known yet).
    static std::string FormatReading(int stage, uint64_t filesDone, uint64_t files,
                                     uint64_t bytesDone, uint64_t bytes, int64_t secondsLeft);
    // The count of folders that could not be searched.
    static std::string FormatSkipped(int folders);
};
