// POSIX side of ExportTarget: stat, realpath, fsync and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "ExportTarget.h"

ExportTarget::Kind ExportTarget::KindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

std::string ExportTarget::Resolve(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

void ExportTarget::KeepRights(const std::string& from, const std::string& written) {
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0) ::chmod(written.c_str(), st.st_mode & 07777);
}

bool ExportTarget::Replace(const std::string& written, const std::string& target) {
    // Without the sync a crash right after the rename could leave an empty file where the
    // old one stood.
    const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced && std::rename(written.c_str(), target.c_str()) == 0;
}

void ExportTarget::Remove(const std::string& path) {
    ::unlink(path.c_str());
}
