/*
 * Keeps a process-wide count of live wait cursors, each restoring the cursor it replaced.
 */
#include "CWaitCursor.h"

std::atomic<int> CWaitCursor::s_count{0};

CWaitCursor::CWaitCursor() {
    s_count.fetch_add(1);
    m_previous = SetCursor(Cursor());
}

CWaitCursor::~CWaitCursor() {
    s_count.fetch_sub(1);
    SetCursor(m_previous);
}
