#include "CSearchThread.h"

#include <system_error>

CSearchThread::~CSearchThread() {
    Join();
}

bool CSearchThread::Start(std::function<void()> body) {
    Join();
    try {
        m_thread = m_starter ? m_starter(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return m_thread.joinable();
}

void CSearchThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}
