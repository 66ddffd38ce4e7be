// POSIX side of CxtFileIO. Only regular files open: anything else fails at once, and the
// open never blocks (a FIFO without a writer would otherwise hang the caller).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "CxtFileIO.h"

uint32_t CxtFileIO::SystemOpen(intptr_t folder, const std::string& name, uint32_t flags,
                               Handle& handle, FileStamp& stamp) {
    int mode = (flags & CXT_WRITE) ? ((flags & CXT_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    const bool write = (flags & CXT_WRITE) != 0;
    const bool create = (flags & CXT_CREATE) != 0;
    const bool truncate = (flags & CXT_TRUNCATE) != 0;
    if (write && create) {
        mode |= O_CREAT | O_TRUNC;  // always a new, empty file
    } else if (write && truncate) {
        mode |= O_TRUNC;  // an existing file, emptied
    } else if (write) {
        mode |= O_CREAT | O_EXCL;  // a new file only
    } else if (create) {
        mode |= O_CREAT;  // existing or new
    }
    // There is no mandatory sharing on POSIX: the share flags only take part in the check.
    int fd;
    do {
        fd = ::openat(folder == kNoFile ? AT_FDCWD : static_cast<int>(folder), name.c_str(),
                      mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return static_cast<uint32_t>(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        return static_cast<uint32_t>(error);
    }
#ifdef POSIX_FADV_SEQUENTIAL
    // A file one read-ahead block covers gains nothing from the advice but its system call.
    if (!write && st.st_size > static_cast<off_t>(kReadAheadBlock))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    handle = fd;
    stamp = FileStamp::FromStat(st);
    return 0;
}

bool CxtFileIO::SystemStamp(Handle handle, FileStamp& stamp) {
    struct stat st {};
    if (::fstat(static_cast<int>(handle), &st) != 0) return false;
    stamp = FileStamp::FromStat(st);
    return true;
}

uint32_t CxtFileIO::SystemClose(Handle handle) {
    // Linux releases the descriptor even when close reports an error, EINTR included: it is
    // never closed again, and an interrupted close is no failure.
    return ::close(static_cast<int>(handle)) == 0 || errno == EINTR ? 0
                                                                    : static_cast<uint32_t>(errno);
}

uint32_t CxtFileIO::SystemSeek(Handle handle, int64_t offset, int32_t origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (::lseek(static_cast<int>(handle), static_cast<off_t>(offset), kWhence[origin]) < 0)
        return static_cast<uint32_t>(errno);
    return 0;
}

uint32_t CxtFileIO::SystemReadAt(Handle handle, int64_t offset, void* buffer, uint32_t size,
                                 uint32_t& got) {
    ssize_t n;
    do {
        n = ::pread(static_cast<int>(handle), buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return static_cast<uint32_t>(errno);
    got = static_cast<uint32_t>(n);
    return 0;
}

uint32_t CxtFileIO::SystemRead(Handle handle, void* buffer, uint32_t size, uint32_t& got) {
    ssize_t n;
    do {
        n = ::read(static_cast<int>(handle), buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return static_cast<uint32_t>(errno);
    got = static_cast<uint32_t>(n);
    return 0;
}

size_t CxtFileIO::SpareHandles() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    // Where /proc is not mounted, a guess at what a program has open besides its streams.
    size_t open = 16;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        open = 0;
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') ++open;
        ::closedir(fds);
        open = open > 0 ? open - 1 : 0;  // the listing's own
    }
    const size_t most = static_cast<size_t>(limit.rlim_cur);
    return most > open ? most - open : 0;
}
