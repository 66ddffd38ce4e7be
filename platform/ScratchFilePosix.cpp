// POSIX side of ScratchFile: the path in a fixed buffer, removed with unlink.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "ScratchFile.h"

namespace {
char g_path[PATH_MAX];
std::atomic<bool> g_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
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
    if (g_armed.exchange(false)) ::unlink(g_path);
}
