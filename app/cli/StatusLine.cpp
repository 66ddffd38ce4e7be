/*
 * A thread of its own asks for the text once a second and rewrites the line in place after a
 * carriage return. Finish stops and joins that thread before writing the last line, so Show never
 * runs on two threads at once.
 */
#include "StatusLine.h"

#include <chrono>

StatusLine::StatusLine(std::FILE* stream, std::function<std::string()> text)
    : m_stream(stream), m_text(std::move(text)), m_thread([this] { Run(); }) {}

StatusLine::~StatusLine() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void StatusLine::Finish(const std::string& lastLine) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    Show(lastLine, true);
}

void StatusLine::Show(const std::string& line, bool end) {
    std::string out = "\r" + line;
    // Blanks cover what a shorter line would leave: after a 12-character line, a 9-character line
    // gets 3 spaces.
    if (line.size() < m_shown) out.append(m_shown - line.size(), ' ');
    if (end) out += '\n';
    m_shown = line.size();
    std::fputs(out.c_str(), m_stream);
    std::fflush(m_stream);
}

void StatusLine::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; }))
        Show(m_text(), false);
}
