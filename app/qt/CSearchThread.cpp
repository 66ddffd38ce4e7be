#include "CSearchThread.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
// Linux keeps a niceness per thread, which the threads it starts inherit. Raising it needs
// no privilege; a failure leaves the thread as it was.
void MakeCallingThreadNicer(int increment) {
#ifdef __linux__
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (nice == -1 && errno != 0) return;
    setpriority(PRIO_PROCESS, self, std::min(nice + increment, 19));
#else
    (void)increment;
#endif
}
}  // namespace

CSearchThread::~CSearchThread() {
    Join();
}

bool CSearchThread::Start(std::function<void()> body) {
    Join();
    body = [inner = std::move(body)] {
        MakeCallingThreadNicer(kNiceIncrement);
        inner();
    };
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
