// Windows side of ScratchFile: the path in a fixed buffer, removed with DeleteFileA (the
// console's control handler runs on a thread of its own, where that is safe).
#include <windows.h>

#include <atomic>
#include <cstring>

#include "ScratchFile.h"

namespace {
char g_path[MAX_PATH * 4];
std::atomic<bool> g_armed{false};
}  // namespace

void ScratchFile::Arm(const std::string& path) {
    g_armed = false;
    if (path.size() >= sizeof g_path) return;
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    g_armed = true;
}

void ScratchFile::Disarm() {
    g_armed = false;
}

void ScratchFile::RemoveNow() {
    if (g_armed.exchange(false)) ::DeleteFileA(g_path);
}
