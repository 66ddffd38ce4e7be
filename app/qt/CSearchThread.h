// The search's worker on a std::thread. Joining needs no care here: the worker never waits
// on the user-interface thread.
#pragma once

#include <functional>
#include <thread>

#include "SearchWorker.h"

class CSearchThread : public SearchWorker {
public:
    // Starts a thread on a function. Throws std::system_error when no thread can be had,
    // as std::thread does.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;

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
