// Raises the wait cursor for its lifetime. The raise is counted for the whole process, so a
// worker thread can hold it while the dialog shows it (see IsRaised).
#pragma once

#include <windows.h>

#include <atomic>

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    static bool IsRaised() { return s_count.load() > 0; }
    static HCURSOR Cursor() { return LoadCursorA(nullptr, IDC_WAIT); }

private:
    static std::atomic<int> s_count;
    HCURSOR m_previous;
};
