// The progress line on the terminal: rewritten in place once a second from a thread of its
// own while a search runs, then replaced by the totals.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class StatusLine {
public:
    // text() gives the line to show; it is called on the line's own thread.
    StatusLine(std::FILE* stream, std::function<std::string()> text);
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Stops the updates and leaves the last line in place of the progress line.
    void Finish(const std::string& lastLine);

private:
    void Show(const std::string& line, bool end);
    void Run();

    std::FILE* m_stream;
    std::function<std::string()> m_text;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    size_t m_shown = 0;  // length of the line on screen, to blank what a shorter one leaves
    std::thread m_thread;
};
