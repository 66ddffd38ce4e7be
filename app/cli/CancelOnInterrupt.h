// Raises a cancel flag when the user interrupts the program (Ctrl-C) while the object
// lives. A second interrupt ends the program at once, as it would without the object.
#pragma once

#include <atomic>

class CancelOnInterrupt {
public:
    explicit CancelOnInterrupt(std::atomic<bool>& flag);
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

    // True once an interrupt came.
    static bool Interrupted();
};
