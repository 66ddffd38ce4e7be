// The thread a search session runs its walk on.
#pragma once

#include <functional>

class SearchWorker {
public:
    virtual ~SearchWorker() = default;
    // Runs body on a new thread, replacing an ended one. False when no thread can be had.
    virtual bool Start(std::function<void()> body) = 0;
    // Waits for the thread started last to end; returns at once when it has been waited for
    // already or none was started. The dialog may go on serving what the worker asks of it
    // meanwhile (the Windows list is filled through messages).
    virtual void Join() = 0;
};
