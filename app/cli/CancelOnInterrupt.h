// Stops a search when the program is asked to stop while the object lives: Ctrl-C (SIGINT),
// SIGTERM or SIGHUP on POSIX, Ctrl-C or Ctrl-Break on Windows. A second request ends the
// program at once, as it would without the object, and removes the export's temporary file
// (ScratchFile) on the way.
//
// A signal handler may only touch lock-free atomics: it raises a flag, and a watcher thread
// of the object's own turns the flag into a stop request within a few milliseconds. The
// search's own thread may also look (Raised) and stop at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

class CancelOnInterrupt {
public:
    explicit CancelOnInterrupt(std::stop_source stop);
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

    // A request came while the object lived.
    bool Raised() const;
    // The exit status the shell gives a program ended by the first request's signal:
    // 128 + the signal (130, 143, 129; Windows' console events count as SIGINT); 0 while
    // none came.
    int ExitStatus() const;

private:
    void Watch();

    std::stop_source m_stop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_watcher;
};
