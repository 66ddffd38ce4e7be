/*
 * Runs one body on its own thread and keeps the handle. Running polls the handle without waiting,
 * and Join waits on it before a restart and on destruction.
 */
#include "CWorkerThread.h"

#include <process.h>

CWorkerThread::~CWorkerThread() {
    Join();
    if (m_handle != nullptr) CloseHandle(m_handle);
}

bool CWorkerThread::Start(std::function<void()> body) {
    // The earlier thread calls m_body through this object, so it is joined before the body is
    // replaced.
    if (m_handle != nullptr) {
        Join();
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    m_body = std::move(body);
    // _beginthreadex returns zero on failure, which leaves the handle null.
    const uintptr_t handle = _beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr);
    m_handle = reinterpret_cast<HANDLE>(handle);
    return m_handle != nullptr;
}

unsigned __stdcall CWorkerThread::ThreadProc(void* parameter) {
    static_cast<CWorkerThread*>(parameter)->m_body();
    return 0;
}

bool CWorkerThread::Running() const {
    return m_handle != nullptr && WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT;
}

void CWorkerThread::Join() {
    if (m_handle == nullptr) return;
    for (;;) {
        // A return of WAIT_OBJECT_0 + 1 means a sent message arrived rather than the thread
        // ending.
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &m_handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return;  // ended (or the handle failed)
        // Peeking carries out the sent messages; posted ones stay queued.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
