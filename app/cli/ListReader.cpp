#include "ListReader.h"

#include <cerrno>
#include <cstring>

ListReader::ListReader(std::FILE* stream, size_t longest)
    : m_stream(stream), m_longest(longest), m_buffer(new char[kBlock]) {}

bool ListReader::Fill() {
    if (m_atEnd) return false;
    errno = 0;
    m_pos = 0;
    m_end = std::fread(m_buffer.get(), 1, kBlock, m_stream);
    if (m_end > 0) return true;
    m_atEnd = true;
    if (std::ferror(m_stream)) m_error = errno != 0 ? errno : EIO;
    return false;
}

ListReader::Next ListReader::Read(std::string& line) {
    line.clear();
    bool tooLong = false;
    bool any = false;
    for (;;) {
        if (m_pos == m_end && !Fill()) {
            if (m_error != 0) return Next::Error;
            if (!any) return Next::End;
            return tooLong ? Next::TooLong : Next::Line;  // the last line had no line feed
        }
        any = true;
        const char* from = m_buffer.get() + m_pos;
        const size_t left = m_end - m_pos;
        const char* feed = static_cast<const char*>(std::memchr(from, '\n', left));
        const size_t piece = feed != nullptr ? static_cast<size_t>(feed - from) : left;
        if (!tooLong) {
            if (line.size() + piece > m_longest) {
                tooLong = true;
                line.clear();
                line.shrink_to_fit();
            } else {
                line.append(from, piece);
            }
        }
        m_pos += piece;
        if (feed != nullptr) {
            ++m_pos;
            return tooLong ? Next::TooLong : Next::Line;
        }
    }
}
