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
    // The rest of a line found too long, up to its line feed.
    while (m_skipping) {
        if (m_pos == m_end && !Fill()) return m_error != 0 ? Next::Error : Next::End;
        const char* from = m_buffer.get() + m_pos;
        const void* feed = std::memchr(from, '\n', m_end - m_pos);
        if (feed == nullptr) {
            m_pos = m_end;
        } else {
            m_pos += static_cast<size_t>(static_cast<const char*>(feed) - from) + 1;
            m_skipping = false;
        }
    }
    bool any = false;
    for (;;) {
        if (m_pos == m_end && !Fill()) {
            if (m_error != 0) return Next::Error;
            return any ? Next::Line : Next::End;  // the last line had no line feed
        }
        any = true;
        const char* from = m_buffer.get() + m_pos;
        const size_t left = m_end - m_pos;
        const char* feed = static_cast<const char*>(std::memchr(from, '\n', left));
        const size_t piece = feed != nullptr ? static_cast<size_t>(feed - from) : left;
        if (line.size() + piece > m_longest) {
            // Told at once: a line that never ends must not wait for its end to be told.
            line.clear();
            line.shrink_to_fit();
            m_pos += piece;
            if (feed != nullptr)
                ++m_pos;
            else
                m_skipping = true;
            return Next::TooLong;
        }
        line.append(from, piece);
        m_pos += piece;
        if (feed != nullptr) {
            ++m_pos;
            return Next::Line;
        }
    }
}
