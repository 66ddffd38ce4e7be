// POSIX side of FolderReader: folders opened relative to the open folder holding them, a few
// kept open per reader, whole listings read at once and sorted.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "CxtFileIO.h"
#include "FolderReader.h"
#include "SystemError.h"

namespace {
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

int OpenFolderAt(int at, const char* name, bool follow) {
    int fd;
    do {
        fd = ::openat(at, name,
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void CloseFd(int fd) {
    if (fd >= 0) ::close(fd);
}
}  // namespace

struct FolderReader::State {
    struct Kept {
        uint32_t folder;
        int fd;
        dev_t device;
        uint64_t used;  // the reader's clock when last used
    };
    Kept kept[kKeptFolders];
    unsigned count = 0;
    unsigned capacity = kKeptFolders;
    uint64_t clock = 0;

    Kept* Find(uint32_t folder) {
        for (unsigned i = 0; i < count; ++i) {
            if (kept[i].folder == folder) {
                kept[i].used = ++clock;
                return &kept[i];
            }
        }
        return nullptr;
    }
    // Keeps fd for the folder, closing the one used longest ago when all places are taken.
    Kept& Keep(uint32_t folder, int fd, dev_t device) {
        unsigned at = count;
        if (count >= capacity) {
            at = 0;
            for (unsigned i = 1; i < count; ++i)
                if (kept[i].used < kept[at].used) at = i;
            CloseFd(kept[at].fd);
        } else {
            ++count;
        }
        kept[at] = Kept{folder, fd, device, ++clock};
        return kept[at];
    }
    void Forget(uint32_t folder) {
        for (unsigned i = 0; i < count; ++i) {
            if (kept[i].folder != folder) continue;
            CloseFd(kept[i].fd);
            kept[i] = kept[--count];
            return;
        }
    }
    void CloseAll() {
        for (unsigned i = 0; i < count; ++i) CloseFd(kept[i].fd);
        count = 0;
    }

    // The open folder for a known folder, opened again from its parent when not kept: it
    // must still be the folder the walk listed. Out of handles, the kept ones go first.
    Kept* Handle(const FolderMap& map, uint32_t folder, int& error);
    int OpenKnown(const FolderMap& map, uint32_t folder, int& error, dev_t& device);
};

int FolderReader::State::OpenKnown(const FolderMap& map, uint32_t folder, int& error,
                                   dev_t& device) {
    const uint32_t parent = map.Parent(folder);
    int fd;
    if (parent == FolderMap::kNone) {
        const std::string text(map.Text(folder));
        fd = OpenFolderAt(AT_FDCWD, text.c_str(), true);
    } else {
        Kept* outer = Handle(map, parent, error);
        if (outer == nullptr) return -1;
        const std::string name(map.Name(folder));
        // Followed if it is a link (a listed link walked on purpose): the identity decides.
        fd = OpenFolderAt(outer->fd, name.c_str(), true);
    }
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st {};
    const FolderIdentity want = map.Identity(folder);
    if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_dev) != want.device ||
        static_cast<uint64_t>(st.st_ino) != want.inode) {
        ::close(fd);
        error = SystemError::kReplaced;
        return -1;
    }
    device = st.st_dev;
    return fd;
}

FolderReader::State::Kept* FolderReader::State::Handle(const FolderMap& map, uint32_t folder,
                                                       int& error) {
    if (Kept* known = Find(folder)) return known;
    dev_t device = 0;
    int fd = OpenKnown(map, folder, error, device);
    if (fd < 0 && (error == EMFILE || error == ENFILE) && count > 0) {
        CloseAll();
        fd = OpenKnown(map, folder, error, device);
    }
    if (fd < 0) return nullptr;
    return &Keep(folder, fd, device);
}

namespace {
// The folder's entries; the system's error when they cannot all be read (0: none), so that a
// folder is never taken for an empty one. Read straight from the open folder, which must not
// have been read yet: no second descriptor, none of a directory stream's own calls.
int ReadItems(int fd, std::vector<FolderReader::Item>& items) {
    items.clear();
    std::vector<char> buffer(32 * 1024);
    struct stat st {};
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            bool folder = false;
            bool link = false;
            switch (entry->d_type) {
                case DT_DIR:
                    folder = true;
                    break;
                case DT_LNK:
                    link = true;
                    break;
                case DT_UNKNOWN:
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) break;
                    link = S_ISLNK(st.st_mode);
                    folder = S_ISDIR(st.st_mode);
                    break;
                default:
                    break;
            }
            // A link is what it names; a dangling link is a file.
            if (link) folder = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            FolderReader::Item item;
            item.name = name;
            item.kind = !folder
                            ? FolderReader::Kind::File
                            : (link ? FolderReader::Kind::FolderLink : FolderReader::Kind::Folder);
            item.inode = static_cast<uint64_t>(entry->d_ino);
            items.push_back(std::move(item));
        }
    }
    std::sort(
        items.begin(), items.end(),
        [](const FolderReader::Item& a, const FolderReader::Item& b) { return a.name < b.name; });
    return 0;
}
}  // namespace

FolderReader::FolderReader(const FolderMap& map) : m_map(map), m_state(std::make_unique<State>()) {
    // Under a tight limit of open files, fewer: the walk's reader and every worker's, each
    // with a folder being opened and a file, must fit in it together.
    const size_t spare = CxtFileIO::SpareHandles();
    m_state->capacity = static_cast<unsigned>(std::clamp<size_t>(spare / 8, 1, kKeptFolders));
}

FolderReader::~FolderReader() {
    m_state->CloseAll();
}

void FolderReader::CloseAll() {
    m_state->CloseAll();
}

FolderReader::Outcome FolderReader::List(uint32_t folder, const Item* asListed, Listing& listing,
                                         int& error) {
    listing.items.clear();
    error = 0;
    m_state->Forget(folder);
    int fd;
    dev_t outerDevice = 0;
    bool hasOuter = false;
    if (asListed == nullptr) {
        const std::string text(m_map.Text(folder));
        fd = OpenFolderAt(AT_FDCWD, text.c_str(), true);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE) && m_state->count > 0) {
            m_state->CloseAll();
            fd = OpenFolderAt(AT_FDCWD, text.c_str(), true);
        }
        if (fd < 0) {
            error = errno;
            return Outcome::Failed;
        }
    } else {
        State::Kept* outer = m_state->Handle(m_map, m_map.Parent(folder), error);
        if (outer == nullptr) return Outcome::Failed;
        outerDevice = outer->device;
        hasOuter = true;
        const bool follow = asListed->kind == Kind::FolderLink;
        fd = OpenFolderAt(outer->fd, asListed->name.c_str(), follow);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            const int outerFd = ::fcntl(outer->fd, F_DUPFD_CLOEXEC, 0);
            m_state->CloseAll();
            if (outerFd >= 0) {
                fd = OpenFolderAt(outerFd, asListed->name.c_str(), follow);
                const int saved = errno;
                ::close(outerFd);
                errno = saved;
            }
        }
        if (fd < 0) {
            // Listed as a folder, now a link or no folder at all: replaced since.
            error =
                (errno == ELOOP || errno == ENOTDIR) && !follow ? SystemError::kReplaced : errno;
            return Outcome::Failed;
        }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return Outcome::Failed;
    }
    if (hasOuter && st.st_dev == outerDevice && asListed->kind == Kind::Folder &&
        asListed->inode != 0 && static_cast<uint64_t>(st.st_ino) != asListed->inode) {
        ::close(fd);
        error = SystemError::kReplaced;
        return Outcome::Failed;
    }
    // The type is looked at only where the walk crosses into another device.
    if (hasOuter && st.st_dev != outerDevice && IsPseudoFileSystem(fd, st.st_dev)) {
        ::close(fd);
        return Outcome::Skipped;
    }
    listing.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    const int readError = ReadItems(fd, listing.items);
    if (readError != 0) {
        ::close(fd);
        listing.items.clear();
        error = readError;
        return Outcome::Failed;
    }
    m_state->Keep(folder, fd, st.st_dev);
    return Outcome::Listed;
}

bool FolderReader::Open(uint32_t folder, std::string_view name, CxtFileIO& file, int& error) {
    error = 0;
    State::Kept* kept = m_state->Handle(m_map, folder, error);
    if (kept == nullptr) return false;
    const std::string text(name);
    if (file.OpenIn(kept->fd, text)) return true;
    error = file.SystemErrorCode();
    if ((error == EMFILE || error == ENFILE) && m_state->count > 1) {
        // Give back every kept folder but this one, and try once more.
        const State::Kept mine = *kept;
        for (unsigned i = 0; i < m_state->count; ++i)
            if (m_state->kept[i].folder != folder) CloseFd(m_state->kept[i].fd);
        m_state->count = 1;
        m_state->kept[0] = mine;
        if (file.OpenIn(mine.fd, text)) return true;
        error = file.SystemErrorCode();
    }
    return false;
}

bool FolderReader::Stat(uint32_t folder, std::string_view name, FileStamp& stamp, int& error) {
    error = 0;
    State::Kept* kept = m_state->Handle(m_map, folder, error);
    if (kept == nullptr) return false;
    const std::string text(name);
    struct stat st {};
    if (::fstatat(kept->fd, text.c_str(), &st, 0) != 0) {
        error = errno;
        return false;
    }
    stamp = FileStamp::FromStat(st);
    return true;
}
