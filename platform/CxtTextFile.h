// A text file written line by line through a C runtime stream. Every line ends in CR LF on
// every platform: the Windows runtime's text mode makes it of the line feed, and on POSIX,
// where text mode changes nothing, the CR is written explicitly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "CxtStatus.h"

class CxtTextFile {
public:
    CxtTextFile() = default;
    virtual ~CxtTextFile();
    CxtTextFile(const CxtTextFile&) = delete;
    CxtTextFile& operator=(const CxtTextFile&) = delete;

    virtual bool Open(const std::string& path, uint32_t flags);
    virtual bool Close();
    // 0 when the line and its line end were handed to the stream, 1 otherwise. The line
    // ends at its first byte 0, if any.
    int32_t WriteLine(const std::string& line);
    // Writes text byte for byte, line ends as they are (on Windows the file leaves text mode
    // for good: mix no WriteLine after it). 0 on success.
    int32_t Write(std::string_view text);

    bool IsOpen() const { return m_stream != nullptr; }
    uint32_t Status() const { return m_status; }
    uint32_t Flags() const { return m_flags; }

    // True when the flags pass the combination check of Open.
    static bool FlagsAllowed(uint32_t flags);
    // The C runtime mode Open chooses for flags that pass the check ("wt", "at", "a+t",
    // "rt").
    static const char* ModeFor(uint32_t flags);

private:
    std::FILE* m_stream = nullptr;
    uint32_t m_status = 0;
    uint32_t m_flags = 0;
};
