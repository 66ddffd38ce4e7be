// POSIX side of PathInfo: stat, which follows links.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "PathInfo.h"

const char PathInfo::kSeparator = '/';

bool PathInfo::IsFolder(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder, and any failure of stat counts
    // as not a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t PathInfo::FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool PathInfo::FileIdentity(const std::string& path, uint64_t& device, uint64_t& inode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool PathInfo::Stamp(const std::string& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    stamp = FileStamp::FromStat(st);
    return true;
}

bool PathInfo::IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string PathInfo::AbsoluteFolder(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.front() != '/') {
        // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles (256, 512,
        // ...) until the path fits; any other error gives an empty result.
        std::string current(256, '\0');
        while (::getcwd(current.data(), current.size()) == nullptr) {
            if (errno != ERANGE) return std::string();
            current.resize(current.size() * 2);
        }
        // Cuts the buffer back to the path getcwd wrote, dropping the NUL padding after it.
        current.resize(std::char_traits<char>::length(current.c_str()));
        path = current + '/' + path;
    }
    // Parts are kept as a stack: empty parts and "." are dropped, ".." pops one part and does
    // nothing at the root. For example, "/a/./b/../c" leaves a and c, giving "/a/c/".
    std::vector<std::string_view> parts;
    const std::string_view text(path);
    size_t start = 0;
    // The <= lets the last part, which has no '/' after it, be read; start then passes the end and
    // the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // The result starts and ends with '/'; with no parts left it is "/".
    std::string root = "/";
    for (const std::string_view part : parts) {
        root.append(part);
        root.push_back('/');
    }
    return root;
}
