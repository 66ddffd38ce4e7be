#include "CancelOnInterrupt.h"

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {
// Reached from a signal handler: only lock-free atomics.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// How often the watcher looks at the flag: well within the 200 ms a stop may take.
constexpr auto kLook = std::chrono::milliseconds(10);

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupted.load()) return FALSE;  // the default handler ends the process
    g_interrupted = true;
    return TRUE;
}
#else
void OnSignal(int) {
    g_interrupted = true;
    ::signal(SIGINT, SIG_DFL);
}
#endif
}  // namespace

CancelOnInterrupt::CancelOnInterrupt(std::stop_source stop) : m_stop(std::move(stop)) {
    g_interrupted = false;
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
#endif
    m_watcher = std::thread([this] { Watch(); });
}

CancelOnInterrupt::~CancelOnInterrupt() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_watcher.join();
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    ::signal(SIGINT, SIG_DFL);
#endif
}

bool CancelOnInterrupt::Raised() const {
    return g_interrupted.load();
}

void CancelOnInterrupt::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_ending) {
        if (g_interrupted.load()) {
            m_stop.request_stop();
            return;
        }
        m_wake.wait_for(lock, kLook);
    }
}
