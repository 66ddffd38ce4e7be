// POSIX side of FolderListing: the whole folder is read at the start with opendir/readdir
// and sorted, so results do not depend on the file system's order, and no folder stays
// open while the walk is below it.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "FolderListing.h"

struct FolderListing::State {
    struct Entry {
        std::string name;
        bool isDirectory;
        bool isFolderLink;
    };
    std::vector<Entry> entries;
    size_t next = 0;
    FolderId id;
};

namespace {
std::string CurrentFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// The folder made absolute, "." and ".." resolved on the text alone (a link is not looked
// at, so "link/.." is the folder that holds the link), ending in '/'.
std::string LexicalRoot(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path.front() != '/') path = CurrentFolder() + '/' + path;
    std::vector<std::string_view> parts;
    const std::string_view text(path);
    size_t start = 0;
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
    std::string root = "/";
    for (const std::string_view part : parts) {
        root.append(part);
        root.push_back('/');
    }
    return root;
}

bool MatchesEverything(const std::string& pattern) {
    return pattern == "*.*" || pattern == "*";
}

// The file system type of a device, as /proc/self/mountinfo names it ("" when unknown).
std::string MountedType(dev_t device) {
    std::FILE* info = std::fopen("/proc/self/mountinfo", "re");
    if (info == nullptr) return std::string();
    std::string type;
    char line[4096];
    const unsigned wantMajor = major(device);
    const unsigned wantMinor = minor(device);
    while (type.empty() && std::fgets(line, sizeof line, info) != nullptr) {
        // "id parent major:minor root point options [optional...] - type source ..."
        unsigned devMajor = 0;
        unsigned devMinor = 0;
        if (std::sscanf(line, "%*d %*d %u:%u", &devMajor, &devMinor) != 2) continue;
        if (devMajor != wantMajor || devMinor != wantMinor) continue;
        const char* dash = std::strstr(line, " - ");
        if (dash == nullptr) continue;
        const std::string_view rest(dash + 3);
        type = std::string(rest.substr(0, rest.find(' ')));
    }
    std::fclose(info);
    return type;
}

// Kernel interfaces mounted as file systems: their files are no user data, and some read
// without end (/proc/<pid>/pagemap, /sys/kernel/tracing/trace_pipe).
bool IsPseudoFileSystem(int fd, dev_t device) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0x6165676c:  // pstore
        case 0xcafe4a11:  // bpf
        case 0x62656570:  // configfs
        case 0x65735543:  // fusectl
        case 0x19800202:  // mqueue
        case 0x958458f6:  // hugetlbfs
        case 0x0187:      // autofs
        case 0x42494e4d:  // binfmt_misc
        case 0xde5e81e4:  // efivarfs
            return true;
        case 0x01021994:  // tmpfs, which devtmpfs reports too: only the mount table tells
            return MountedType(device) == "devtmpfs";
        default:
            return false;
    }
}
}  // namespace

FolderListing::FolderListing() = default;

FolderListing::~FolderListing() = default;

bool FolderListing::FindFile(const std::string& searchText, const FolderId* outer) {
    Close();
    const size_t cut = searchText.rfind('/');
    const std::string folder =
        cut == std::string::npos ? std::string() : searchText.substr(0, cut + 1);
    const std::string pattern = cut == std::string::npos ? searchText : searchText.substr(cut + 1);
    std::string root = LexicalRoot(folder);

    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) return false;
    const int fd = ::dirfd(dir);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::closedir(dir);
        return false;
    }
    // The type is looked at only where the walk crosses into another device.
    if (outer != nullptr && outer->device != static_cast<uint64_t>(st.st_dev) &&
        IsPseudoFileSystem(fd, st.st_dev)) {
        ::closedir(dir);
        return false;
    }
    auto state = std::make_unique<State>();
    state->id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const bool everything = MatchesEverything(pattern);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (!everything && ::fnmatch(pattern.c_str(), name, 0) != 0) continue;
        bool isDirectory = false;
        bool isLink = false;
        switch (entry->d_type) {
            case DT_DIR:
                isDirectory = true;
                break;
            case DT_LNK:
                isLink = true;
                break;
            case DT_UNKNOWN:
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) break;
                isLink = S_ISLNK(st.st_mode);
                isDirectory = S_ISDIR(st.st_mode);
                break;
            default:
                break;
        }
        // A link is what it names; a dangling link is a file.
        if (isLink) isDirectory = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        state->entries.push_back({name, isDirectory, isLink && isDirectory});
    }
    ::closedir(dir);
    if (state->entries.empty()) return false;
    std::sort(state->entries.begin(), state->entries.end(),
              [](const State::Entry& a, const State::Entry& b) { return a.name < b.name; });
    m_state = std::move(state);
    m_root = std::move(root);
    return true;
}

bool FolderListing::FindNext() {
    if (!m_state || m_state->next >= m_state->entries.size()) return false;
    State::Entry& entry = m_state->entries[m_state->next++];
    m_name = std::move(entry.name);
    m_isDirectory = entry.isDirectory;
    m_isFolderLink = entry.isFolderLink;
    return m_state->next < m_state->entries.size();
}

void FolderListing::Close() {
    m_state.reset();
    m_root.clear();
    m_name.clear();
    m_isDirectory = false;
    m_isFolderLink = false;
}

bool FolderListing::GetFolderId(FolderId& id) const {
    if (!m_state) return false;
    id = m_state->id;
    return true;
}
