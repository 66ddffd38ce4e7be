// POSIX side of PathInfo: stat, which follows links.
#include <sys/stat.h>

#include "PathInfo.h"

const char PathInfo::kSeparator = '/';

bool PathInfo::IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t PathInfo::FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}
