// Raises a cancel flag when the program is asked to stop while the object lives: Ctrl-C
// (SIGINT), SIGTERM or SIGHUP on POSIX, Ctrl-C or Ctrl-Break on Windows. A second request
// ends the program at once, as it would without the object, and removes the export's
// temporary file (ScratchFile) on the way.
#pragma once

#include <atomic>

class CancelOnInterrupt {
public:
    explicit CancelOnInterrupt(std::atomic<bool>& flag);
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

    // The exit status the shell gives a program ended by the first request's signal:
    // 128 + the signal (130, 143, 129; Windows' console events count as SIGINT); 0 while
    // none came.
    int ExitStatus() const;
};
