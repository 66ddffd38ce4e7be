// POSIX side of FolderListing: the whole folder is read at the start with opendir/readdir
// and sorted, so results do not depend on the file system's order, and no folder stays
// open while the walk is below it.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "FolderListing.h"

// Holds what FindFile read: every entry's name and kind sorted by name, the cursor FindNext moves,
// and the opened folder's device and inode.
struct FolderListing::State {
    struct Entry {
        std::string name;
        bool isDirectory;
    };
    std::vector<Entry> entries;
    size_t next = 0;
    FolderId id;
};

namespace {
// getcwd fails with ERANGE while the buffer is too small, so the buffer doubles from 256 until the
// text fits. Any other error gives an empty text.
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
    // The <= also visits the part after the last '/', which is empty when the text ends in '/'.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(start, end - start);
        // Example: from the current folder "/x", the text "a/./b/../c" becomes "/x/a/c/". A ".."
        // at the top stays at "/".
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
}  // namespace

FolderListing::FolderListing() = default;

FolderListing::~FolderListing() = default;

// The text splits at its last '/' into folder and pattern. With no '/', the whole text is the
// pattern and the folder is the current one.
bool FolderListing::FindFile(const std::string& searchText) {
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
    // fstat on the open handle gives the identity of the folder actually opened, and GetFolderId
    // reports it later.
    if (::fstat(fd, &st) != 0) {
        ::closedir(dir);
        return false;
    }
    auto state = std::make_unique<State>();
    state->id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const bool everything = MatchesEverything(pattern);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        // fnmatch runs with no flags, so "*.txt" keeps "a.txt" and drops "a.log". "*" and "*.*"
        // skip the call, which makes "*.*" keep names without a dot too.
        if (!everything && ::fnmatch(pattern.c_str(), name, 0) != 0) continue;
        bool isDirectory = false;
        // DT_UNKNOWN comes from file systems that leave d_type unset. For it and for links,
        // fstatat with flags 0 follows the link to learn the kind.
        switch (entry->d_type) {
            case DT_DIR:
                isDirectory = true;
                break;
            case DT_LNK:
            case DT_UNKNOWN:
                // Links to folders are walked like folders; a dangling link is a file.
                isDirectory = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
                break;
            default:
                break;
        }
        state->entries.push_back({name, isDirectory});
    }
    ::closedir(dir);
    // An empty folder fails just like one that would not open, and nothing is kept.
    if (state->entries.empty()) return false;
    std::sort(state->entries.begin(), state->entries.end(),
              [](const State::Entry& a, const State::Entry& b) { return a.name < b.name; });
    m_state = std::move(state);
    m_root = std::move(root);
    return true;
}

// Returns whether another entry remains after the one just given. The last entry therefore comes
// with false, just as a call with nothing left does.
bool FolderListing::FindNext() {
    if (!m_state || m_state->next >= m_state->entries.size()) return false;
    State::Entry& entry = m_state->entries[m_state->next++];
    // The name is moved out and the stored one is left empty, so each entry is handed out once.
    m_name = std::move(entry.name);
    m_isDirectory = entry.isDirectory;
    return m_state->next < m_state->entries.size();
}

void FolderListing::Close() {
    m_state.reset();
    m_root.clear();
    m_name.clear();
    m_isDirectory = false;
}

// False until a FindFile succeeds, and again after Close.
bool FolderListing::GetFolderId(FolderId& id) const {
    if (!m_state) return false;
    id = m_state->id;
    return true;
}
