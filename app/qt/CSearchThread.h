// The search's worker on a std::thread. Joining needs no care here: the worker never waits
// on the user-interface thread.
//
// The worker runs kNiceIncrement steps nicer than the thread that starts it, and so do the
// hashing threads it starts, which inherit its niceness (Linux keeps one per thread). With
// the search on every core, the user-interface thread would otherwise share the cores evenly
// with the search's threads and wait after each short turn, taking two to four times as long
// over each batch of rows. Where the system first shares the processors between sessions or
// programs (autogroup, control groups), the search loses nothing to other programs by it;
// while the user-interface thread is idle, the search has the cores to itself.
#pragma once

#include <functional>
#include <thread>

#include "SearchWorker.h"

class CSearchThread : public SearchWorker {
public:
    // Starts a thread on a function. Throws std::system_error when no thread can be had,
    // as std::thread does.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

    static constexpr int kNiceIncrement = 5;

    CSearchThread() = default;
    ~CSearchThread() override;
    CSearchThread(const CSearchThread&) = delete;
    CSearchThread& operator=(const CSearchThread&) = delete;

    bool Start(std::function<void()> body) override;
    void Join() override;

    // Replaces how the thread is started (std::thread by default).
    void SetThreadStarter(ThreadStarter starter) { m_starter = std::move(starter); }

private:
    std::thread m_thread;
    ThreadStarter m_starter;
};
