// One worker thread and the handle that outlives it, so its end can be waited for at any
// time after the start.
#pragma once

#include <windows.h>

class CWorkerThread {
public:
    using Procedure = unsigned(__stdcall*)(void*);

    CWorkerThread() = default;
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts a thread at normal priority with the default stack, replacing the handle of
    // an earlier one. False when the thread could not be made.
    bool Start(Procedure procedure, void* parameter);
    bool Started() const { return m_handle != nullptr; }
    bool Running() const;
    // Waits for the thread's end while carrying out the messages other threads send to
    // this thread's windows, so a worker inside SendMessage can reach its end.
    void WaitServingSentMessages() const;

private:
    HANDLE m_handle = nullptr;
};
