// POSIX side of ExportTarget: stat, realpath, fsync and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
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
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    // A dangling link: follow it link by link to the name that is missing. As many links
    // as the system follows in one path (40 on Linux), then it is a loop.
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) return path;
        const std::string next(target.data(), static_cast<size_t>(length));
        if (next.front() == '/') {
            current = next;
        } else {
            const size_t slash = current.rfind('/');
            current =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
    }
    return path;
}

int ExportTarget::Writable(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        return ::access(target.c_str(), W_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT) return errno;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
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
