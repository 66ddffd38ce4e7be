// Stops a search when the user interrupts the program (Ctrl-C) while the object lives. A
// second interrupt ends the program at once, as it would without the object.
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

    // An interrupt came while the object lived.
    bool Raised() const;

private:
    void Watch();

    std::stop_source m_stop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ending = false;
    std::thread m_watcher;
};
