// The search's worker: one thread and the handle that outlives it, so its end can be
// waited for at any time after the start.
#pragma once

#include <windows.h>

#include <functional>

#include "SearchWorker.h"

class CWorkerThread : public SearchWorker {
public:
    CWorkerThread() = default;
    ~CWorkerThread() override;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts a thread at normal priority with the default stack, replacing the handle of
    // an earlier one, which has ended. False when the thread could not be made.
    bool Start(std::function<void()> body) override;
    // Waits for the thread's end while carrying out the messages other threads send to
    // this thread's windows, so a worker inside SendMessage can reach its end.
    void Join() override;
    bool Running() const;

private:
    static unsigned __stdcall ThreadProc(void* parameter);

    HANDLE m_handle = nullptr;
    std::function<void()> m_body;
};
