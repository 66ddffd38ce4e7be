// System error codes as the platform layer reports them (errno, or GetLastError), and the
// codes of its own.
#pragma once

#include <string>

class SystemError {
public:
    // A folder is no longer the one its parent listed (replaced, or swapped for a link).
    static constexpr int kReplaced = -1;
    // A file changed while it was read, twice in a row.
    static constexpr int kChanged = -2;

    // The system's words for a code, in English when it has no others.
    static std::string Text(int code);
};
