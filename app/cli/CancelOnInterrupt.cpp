#include "CancelOnInterrupt.h"

#include <csignal>
#include <iterator>

#include "ScratchFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {
// Reached from a signal handler: only lock-free atomics.
std::atomic<std::atomic<bool>*> g_flag{nullptr};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// True for the first request, false for a later one.
bool Raise(int signal) {
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, signal)) return false;
    if (std::atomic<bool>* flag = g_flag.load()) flag->store(true);
    return true;
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (Raise(SIGINT)) return TRUE;
    ScratchFile::RemoveNow();
    return FALSE;  // the default handler ends the process
}
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// What each signal did before, given back at the end.
struct sigaction g_before[std::size(kSignals)];

void OnSignal(int signal) {
    if (Raise(signal)) return;
    // A second request: end as the signal would have, without the half-written export.
    ScratchFile::RemoveNow();
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered as soon as the handler returns
}
#endif
}  // namespace

CancelOnInterrupt::CancelOnInterrupt(std::atomic<bool>& flag) {
    g_signal = 0;
    g_flag = &flag;
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // One request at a time: a second one waits until the first is taken.
    for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_before[i]);
        // A signal the caller ignores stays ignored (a run under nohup keeps going).
        if (g_before[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
    }
#endif
}

CancelOnInterrupt::~CancelOnInterrupt() {
#ifdef _WIN32
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_before[i], nullptr);
#endif
    g_flag = nullptr;
}

int CancelOnInterrupt::ExitStatus() const {
    const int signal = g_signal.load();
    return signal == 0 ? 0 : 128 + signal;
}
