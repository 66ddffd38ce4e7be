// POSIX side of ExportTarget: stat, realpath, fsync and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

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

bool ExportTarget::MayReplace(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return true;
    if (st.st_nlink > 1 || st.st_uid != ::geteuid()) return false;
    const ssize_t size = ::listxattr(target.c_str(), nullptr, 0);
    if (size <= 0) return true;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = ::listxattr(target.c_str(), names.data(), names.size());
    if (got < 0) return false;
    // The security label is the one attribute a new file gets from the system's policy.
    for (size_t at = 0; at < static_cast<size_t>(got);) {
        const std::string_view name(names.data() + at);
        if (name != "security.selinux") return false;
        at += name.size() + 1;
    }
    return true;
}

bool ExportTarget::KeepRights(const std::string& from, const std::string& written) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return true;
    struct stat now {};
    if (::stat(written.c_str(), &now) != 0) return false;
    // The group first: changing it may clear the set-id bits that chmod then restores.
    if (now.st_gid != st.st_gid && ::chown(written.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0)
        return false;
    ::chmod(written.c_str(), st.st_mode & 07777);
    return true;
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
