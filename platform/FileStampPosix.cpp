/*
 * Turns a stat result into a FileStamp, taking each time as signed 64-bit nanoseconds since 1970.
 */
#include <sys/stat.h>

#include <limits>

#include "FileStamp.h"

namespace {
int64_t Nanoseconds(const struct timespec& time) {
    int64_t ns;
    // Example: 1 s and 5 ns give 1000000005. On overflow, the sign of the seconds picks which
    // limit is returned.
    if (__builtin_mul_overflow(static_cast<int64_t>(time.tv_sec), int64_t{1'000'000'000}, &ns) ||
        __builtin_add_overflow(ns, static_cast<int64_t>(time.tv_nsec), &ns))
        return time.tv_sec < 0 ? std::numeric_limits<int64_t>::min()
                               : std::numeric_limits<int64_t>::max();
    return ns;
}
}  // namespace

FileStamp FileStamp::FromStat(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.mtimeNs = Nanoseconds(st.st_mtim);
    stamp.ctimeNs = Nanoseconds(st.st_ctim);
    stamp.links = static_cast<uint32_t>(st.st_nlink);
    // Set from the mode bits, so folders, devices and FIFOs read false.
    stamp.regular = S_ISREG(st.st_mode);
    return stamp;
}
