#include "CancelOnInterrupt.h"

#include <chrono>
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
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// How often the watcher looks at the flag: well within the 200 ms a stop may take.
constexpr auto kLook = std::chrono::milliseconds(10);

// True for the first request, false for a later one.
bool Raise(int signal) {
    int none = 0;
    return g_signal.compare_exchange_strong(none, signal);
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

CancelOnInterrupt::CancelOnInterrupt(std::stop_source stop) : m_stop(std::move(stop)) {
    g_signal = 0;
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
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_before[i], nullptr);
#endif
}

bool CancelOnInterrupt::Raised() const {
    return g_signal.load() != 0;
}

int CancelOnInterrupt::ExitStatus() const {
    const int signal = g_signal.load();
    return signal == 0 ? 0 : 128 + signal;
}

void CancelOnInterrupt::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_ending) {
        if (g_signal.load() != 0) {
            m_stop.request_stop();
            return;
        }
        m_wake.wait_for(lock, kLook);
    }
}
