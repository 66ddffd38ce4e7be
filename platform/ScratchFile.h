// The temporary file an export is being written to, known where a signal handler can reach
// it: a program ended by a signal while the file exists removes it on its way out instead of
// leaving it beside the target. ScratchFilePosix.cpp or ScratchFileWin32.cpp is chosen by
// the build.
#pragma once

#include <string>

class ScratchFile {
public:
    // Names the file to remove; called before the file is made. A path too long to keep is
    // not kept (the file cannot be made either).
    static void Arm(const std::string& path);
    // The file was moved over its target or removed: nothing to remove any more.
    static void Disarm();
    // Removes the named file, if any. Async-signal-safe: it only reads a fixed buffer and
    // asks the system to remove a name.
    static void RemoveNow();
};
