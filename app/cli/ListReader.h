// Reads a digest list line by line with a bound on a line's length: a line longer than any
// line a list can hold (a list that never ends a line, such as a link to /dev/zero) is
// passed over up to its end without being held, so memory stays bounded whatever is read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class ListReader {
public:
    // A line of a list: an escaped path of the system's longest (4,096 bytes, each byte
    // written as two) with the longest digest (128 digits), a tag, separators and a CR.
    static constexpr size_t kLongestLine = 2 * 4096 + 1024;

    enum class Next { Line, TooLong, End, Error };

    ListReader(std::FILE* stream, size_t longest = kLongestLine);

    // The next line, without its line feed. TooLong: the line holds more than the longest
    // bytes; it is told as soon as that is known, and the next Read drops the rest of it up
    // to its line feed. Error: reading failed (errno in Error()).
    Next Read(std::string& line);
    int Error() const { return m_error; }

private:
    // Refills the buffer; false at the end or on an error.
    bool Fill();

    static constexpr size_t kBlock = 64 * 1024;
    std::FILE* m_stream;
    size_t m_longest;
    std::unique_ptr<char[]> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    int m_error = 0;
    bool m_atEnd = false;
    bool m_skipping = false;  // within a line found too long
};
