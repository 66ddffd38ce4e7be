#include "CancelOnInterrupt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {
// Reached from a signal handler: only lock-free atomics.
std::atomic<std::atomic<bool>*> g_flag{nullptr};
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void Raise() {
    g_interrupted = true;
    if (std::atomic<bool>* flag = g_flag.load()) flag->store(true);
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupted.load()) return FALSE;  // the default handler ends the process
    Raise();
    return TRUE;
}
#else
void OnSignal(int) {
    Raise();
    ::signal(SIGINT, SIG_DFL);
}
#endif
}  // namespace

CancelOnInterrupt::CancelOnInterrupt(std::atomic<bool>& flag) {
    g_flag = &flag;
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
#endif
}

CancelOnInterrupt::~CancelOnInterrupt() {
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    ::signal(SIGINT, SIG_DFL);
#endif
    g_flag = nullptr;
}

bool CancelOnInterrupt::Interrupted() {
    return g_interrupted.load();
}
