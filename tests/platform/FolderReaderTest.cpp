// Folder listings and file opens through the folder reader: what a listing holds, where a
// folder's text roots it, the limits of each system, and (POSIX) that a folder replaced or
// swapped for a link after its parent was listed is never walked nor opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CxtFileIO.h"
#include "FolderReader.h"
#include "PathInfo.h"
#include "SystemError.h"
#include "TempDir.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {
const std::string kSep(1, PathInfo::kSeparator);

// The folders of a walk, as the search's store keeps them.
class Folders : public FolderMap {
public:
    struct Folder {
        std::string text;
        std::string name;
        uint32_t parent;
        FolderIdentity id;
    };
    std::vector<Folder> folders;

    uint32_t Add(std::string text, std::string name, uint32_t parent) {
        folders.push_back(Folder{std::move(text), std::move(name), parent, {}});
        return static_cast<uint32_t>(folders.size() - 1);
    }
    std::string_view Text(uint32_t f) const override { return folders[f].text; }
    std::string_view Name(uint32_t f) const override { return folders[f].name; }
    uint32_t Parent(uint32_t f) const override { return folders[f].parent; }
    FolderIdentity Identity(uint32_t f) const override { return folders[f].id; }
};

struct Listed {
    std::vector<std::string> names;
    std::map<std::string, FolderReader::Kind> kinds;
};

// Lists a folder given by its text; false when it cannot be listed.
bool ListText(const std::string& text, Listed& out, std::string* root = nullptr) {
    Folders folders;
    const std::string absolute = PathInfo::AbsoluteFolder(text);
    if (root != nullptr) *root = absolute;
    const uint32_t f = folders.Add(absolute, "", FolderMap::kNone);
    FolderReader reader(folders);
    FolderReader::Listing listing;
    int error = 0;
    if (reader.List(f, nullptr, listing, error) != FolderReader::Outcome::Listed) return false;
    for (const FolderReader::Item& item : listing.items) {
        out.names.push_back(item.name);
        out.kinds[item.name] = item.kind;
    }
    return true;
}
}  // namespace

TEST(FolderReader, ListsFilesAndFoldersOnce) {
    TempDir dir;
    dir.Write("a.txt", "a");
    dir.Write("noext", "b");
    dir.Write("s" + kSep + "inner", "c");
    Listed listed;
    ASSERT_TRUE(ListText(dir.Str(), listed));
    std::vector<std::string> names = listed.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "noext", "s"}));
    EXPECT_EQ(listed.kinds["a.txt"], FolderReader::Kind::File);
    EXPECT_EQ(listed.kinds["noext"], FolderReader::Kind::File);
    EXPECT_EQ(listed.kinds["s"], FolderReader::Kind::Folder);
}

TEST(FolderReader, MissingFolderFailsAndEmptyFolderListsNothing) {
    TempDir dir;
    Listed listed;
    EXPECT_FALSE(ListText(dir.Str() + kSep + "missing", listed));
    dir.MakeDir("empty");
    ASSERT_TRUE(ListText(dir.Str() + kSep + "empty", listed));
    EXPECT_TRUE(listed.names.empty());
}

// The 260-byte limit stands on the search text (folder and "*.*") on Windows; POSIX has no
// such cut.
TEST(FolderReader, SearchTextLengthLimit) {
    TempDir dir;
    for (const size_t length : {259u, 260u, 300u}) {
        // A folder whose text with "*.*" is `length` bytes long, in parts a name may hold.
        const size_t base = dir.Str().size() + 1;
        std::string folder = std::string(length - base - 1 - 3, 'd');
        for (size_t at = 100; at < folder.size(); at += 101) folder[at] = PathInfo::kSeparator;
        dir.Write(folder + kSep + "f", "x");
        Listed listed;
        const bool ok = ListText(dir.Str() + kSep + folder, listed);
#ifdef _WIN32
        EXPECT_EQ(ok, length < 260) << length;
#else
        EXPECT_TRUE(ok) << length;
#endif
        if (ok) {
            EXPECT_EQ(listed.names, std::vector<std::string>{"f"});
        }
    }
}

TEST(FolderReader, RelativeTextGetsAnAbsoluteRoot) {
    TempDir dir;
    dir.Write("sub" + kSep + "f", "x");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const std::string plain = PathInfo::AbsoluteFolder("sub");
    const std::string dotted =
        PathInfo::AbsoluteFolder("." + kSep + "sub" + kSep + ".." + kSep + "sub");
    // Forward slashes are separators on Windows too, and the root shows them as '\'.
    const std::string slashed = PathInfo::AbsoluteFolder("sub/");
    Listed listed;
    const bool ok = ListText("sub", listed);
    std::filesystem::current_path(saved);
    const std::string expected = dir.Str() + kSep + "sub" + kSep;
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(dotted, expected);
    EXPECT_EQ(slashed, expected);
    ASSERT_TRUE(ok);
    EXPECT_EQ(listed.names, std::vector<std::string>{"f"});
}

#ifndef _WIN32
// POSIX only: byte order, lexical roots, links and special files, replaced folders.
TEST(FolderReader, NamesComeInByteOrder) {
    TempDir dir;
    const std::vector<std::string> created = {"b", "\xff", "B", "a", "\xc3\xa9", "_", "a.b", "A"};
    for (const std::string& name : created) dir.Write(name, name);
    Listed listed;
    ASSERT_TRUE(ListText(dir.Str(), listed));
    EXPECT_EQ(listed.names,
              (std::vector<std::string>{"A", "B", "_", "a", "a.b", "b", "\xc3\xa9", "\xff"}));
}

// A folder whose entries take the system many answers to give: every one of them, once.
TEST(FolderReader, AFolderOfManyLongNamesListsEveryEntry) {
    TempDir dir;
    std::vector<std::string> created;
    for (int i = 0; i < 3000; ++i) {
        std::string name = std::to_string(i);
        name = std::string(6 - name.size(), '0') + name + std::string(150, 'x');
        dir.Write(name, "");
        created.push_back(name);
    }
    Listed listed;
    ASSERT_TRUE(ListText(dir.Str(), listed));
    EXPECT_EQ(listed.names, created);
}

TEST(FolderReader, RootIsResolvedOnTheTextAlone) {
    TempDir dir;
    const std::string d = dir.Str();
    dir.Write("x/y/f", "1");
    std::filesystem::create_directory_symlink(dir.Path() / "x" / "y", dir.Path() / "link");
    struct Case {
        std::string text, root;
    };
    const Case cases[] = {
        {d + "/x", d + "/x/"},
        {d + "//x//", d + "/x/"},
        {d + "/x/./y/..", d + "/x/"},
        {d + "/x/y", d + "/x/y/"},
        // A link stays in the root as it was named, and ".." after it is taken on the
        // text: "link/.." is the folder that holds the link, not the link target's parent.
        {d + "/link", d + "/link/"},
        {d + "/link/../x", d + "/x/"},
        {d + "/x/../../" + dir.Path().filename().string() + "/x", d + "/x/"},
        {"/../..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathInfo::AbsoluteFolder(c.text), c.root) << c.text;
    Listed listed;
    ASSERT_TRUE(ListText(d + "/link", listed));
    EXPECT_EQ(listed.names, std::vector<std::string>{"f"});
}

TEST(FolderReader, KindsOfEntries) {
    TempDir dir;
    const std::filesystem::path base = dir.Path();
    dir.Write("file", "x");
    dir.MakeDir("folder");
    std::filesystem::create_directory_symlink(base / "folder", base / "to-folder");
    std::filesystem::create_symlink(base / "file", base / "to-file");
    std::filesystem::create_symlink(base / "gone", base / "dangling");
    std::filesystem::create_directory_symlink(base / "gone-folder", base / "dangling-folder");
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    Listed listed;
    ASSERT_TRUE(ListText(dir.Str(), listed));
    using K = FolderReader::Kind;
    const std::map<std::string, K> expected = {
        {"dangling", K::File},
        {"dangling-folder", K::File},
        {"fifo", K::File},
        {"file", K::File},
        {"folder", K::Folder},
        {"to-file", K::File},
        {"to-folder", K::FolderLink},
    };
    EXPECT_EQ(listed.kinds, expected);
}

namespace {
// A walk by hand: the root listed, then one child by its listed item.
struct Walked {
    Folders folders;
    FolderReader reader{folders};
    uint32_t root = 0;
    FolderReader::Listing rootListing;

    explicit Walked(const std::string& text) {
        root = folders.Add(PathInfo::AbsoluteFolder(text), "", FolderMap::kNone);
        int error = 0;
        EXPECT_EQ(reader.List(root, nullptr, rootListing, error), FolderReader::Outcome::Listed);
        folders.folders[root].id = rootListing.identity;
    }
    const FolderReader::Item& Item(const std::string& name) const {
        for (const FolderReader::Item& item : rootListing.items)
            if (item.name == name) return item;
        throw std::runtime_error("not listed: " + name);
    }
    FolderReader::Outcome Enter(const std::string& name, int& error, uint32_t& child,
                                FolderReader::Listing& listing) {
        child = folders.Add(folders.folders[root].text + name + "/", name, root);
        const FolderReader::Outcome outcome = reader.List(child, &Item(name), listing, error);
        if (outcome == FolderReader::Outcome::Listed) folders.folders[child].id = listing.identity;
        return outcome;
    }
};
}  // namespace

TEST(FolderReader, IdentityNamesTheFolderNotThePath) {
    TempDir dir;
    dir.Write("a/f", "1");
    dir.Write("b/f", "2");
    std::filesystem::create_directory_symlink(dir.Path() / "a", dir.Path() / "link");
    const Walked a(dir.Str() + "/a");
    const Walked b(dir.Str() + "/b");
    const Walked link(dir.Str() + "/link");
    EXPECT_EQ(a.rootListing.identity, link.rootListing.identity);
    EXPECT_FALSE(a.rootListing.identity == b.rootListing.identity);
}

// A folder swapped for a link to somewhere else, or for another folder, between its
// parent's listing and its own: not listed, and said so.
TEST(FolderReader, FolderReplacedAfterTheListingIsRefused) {
    struct Case {
        const char* name;
        bool toLink;
    };
    for (const Case& c : {Case{"swapped for a link", true}, Case{"swapped for a folder", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir outside;
        outside.Write("secret", "s");
        dir.Write("z/f", "in");
        Walked walked(dir.Str());
        std::filesystem::rename(dir.Path() / "z", dir.Path() / "z.old");
        if (c.toLink) {
            std::filesystem::create_directory_symlink(outside.Path(), dir.Path() / "z");
        } else {
            std::filesystem::create_directory(dir.Path() / "z");
            dir.Write("z/other", "o");
        }
        int error = 0;
        uint32_t child = 0;
        FolderReader::Listing listing;
        EXPECT_EQ(walked.Enter("z", error, child, listing), FolderReader::Outcome::Failed);
        EXPECT_EQ(error, SystemError::kReplaced);
        EXPECT_TRUE(listing.items.empty());
    }
}

// A folder listed, then swapped for a link out of the tree before its files are opened:
// no file of it opens, through any reader.
TEST(FolderReader, FilesOfAReplacedFolderDoNotOpen) {
    TempDir dir;
    TempDir outside;
    outside.Write("f", "outside");
    dir.Write("z/f", "inside");
    Walked walked(dir.Str());
    int error = 0;
    uint32_t child = 0;
    FolderReader::Listing listing;
    ASSERT_EQ(walked.Enter("z", error, child, listing), FolderReader::Outcome::Listed);
    std::filesystem::rename(dir.Path() / "z", dir.Path() / "z.old");
    std::filesystem::create_directory_symlink(outside.Path(), dir.Path() / "z");
    // A reader of another thread, which never had the folder open: it opens it again from
    // its parent, and finds it is not the folder listed.
    FolderReader other(walked.folders);
    CxtFileIO file;
    EXPECT_FALSE(other.Open(child, "f", file, error));
    EXPECT_EQ(error, SystemError::kReplaced);
    EXPECT_FALSE(file.IsOpen());
}

namespace {
size_t OpenDescriptors() {
    size_t count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    while (fds != nullptr && ::readdir(fds) != nullptr) ++count;
    if (fds != nullptr) ::closedir(fds);
    return count;
}

// Lowers the soft limit of open files while it lives, so that about `spare` are free.
class SpareLimit {
public:
    explicit SpareLimit(size_t spare) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        if (spare == 0) return;
        rlimit tight = m_saved;
        tight.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + spare);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~SpareLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    SpareLimit(const SpareLimit&) = delete;
    SpareLimit& operator=(const SpareLimit&) = delete;

private:
    rlimit m_saved{};
};
}  // namespace

// Far deeper than a path may be long: every folder is listed and the file at the bottom
// opens, with no more than a few folders open at once, and fewer under a tight limit (the
// walk's reader and each worker's must fit in it together).
TEST(FolderReader, DeeperThanAnyPathWithFewHandles) {
    TempDir dir;
    const int depth = 1500;  // 1500 times "dd/": 4,500 bytes, past PATH_MAX
    std::string relative;
    {
        int fd = ::open(dir.Str().c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth; ++i) {
            ASSERT_EQ(::mkdirat(fd, "dd", 0700), 0);
            const int next = ::openat(fd, "dd", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::write(file, "deep", 4), 4);
        ::close(file);
        ::close(fd);
    }
    struct Case {
        const char* name;
        size_t spare;  // 0: the limit as it is
        size_t kept;   // folders a reader keeps open at most
    };
    for (const Case& c :
         {Case{"the limit as it is", 0, FolderReader::kKeptFolders}, Case{"16 free", 16, 2}}) {
        SCOPED_TRACE(c.name);
        const SpareLimit limit(c.spare);
        Walked walked(dir.Str());
        const size_t before = OpenDescriptors();
        size_t most = 0;
        uint32_t folder = walked.root;
        std::string text = walked.folders.folders[folder].text;
        for (int i = 0; i < depth; ++i) {
            text += "dd/";
            const uint32_t child = walked.folders.Add(text, "dd", folder);
            FolderReader::Item item;
            item.name = "dd";
            item.kind = FolderReader::Kind::Folder;
            FolderReader::Listing listing;
            int error = 0;
            ASSERT_EQ(walked.reader.List(child, &item, listing, error),
                      FolderReader::Outcome::Listed)
                << "depth " << i << ": " << SystemError::Text(error);
            walked.folders.folders[child].id = listing.identity;
            folder = child;
            most = std::max(most, OpenDescriptors());
        }
        EXPECT_LE(most - before, c.kept);
        // Another reader opens the bottom file from scratch, folder by folder.
        FolderReader other(walked.folders);
        CxtFileIO file;
        int error = 0;
        ASSERT_TRUE(other.Open(folder, "bottom", file, error)) << SystemError::Text(error);
        EXPECT_EQ(file.OpenSize(), 4);
        EXPECT_LE(OpenDescriptors() - before, 2 * c.kept + 1);
    }
}
#endif

#ifndef _WIN32
namespace {
// Leaves exactly one descriptor free while it lives, by lowering the soft limit a little
// above the highest open descriptor and holding every free one but one.
class OneDescriptorLeft {
public:
    OneDescriptorLeft() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        if (DIR* fds = ::opendir("/proc/self/fd")) {
            while (const dirent* entry = ::readdir(fds))
                if (entry->d_name[0] != '.') highest = std::max(highest, std::atoi(entry->d_name));
            ::closedir(fds);
        }
        rlimit tight = m_saved;
        tight.rlim_cur = static_cast<rlim_t>(highest + 8);
        ::setrlimit(RLIMIT_NOFILE, &tight);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) m_held.push_back(fd);
        if (!m_held.empty()) {
            ::close(m_held.back());
            m_held.pop_back();
        }
    }
    ~OneDescriptorLeft() {
        for (const int fd : m_held) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    OneDescriptorLeft(const OneDescriptorLeft&) = delete;
    OneDescriptorLeft& operator=(const OneDescriptorLeft&) = delete;

private:
    rlimit m_saved{};
    std::vector<int> m_held;
};
}  // namespace

// With one descriptor left, a folder opens but its entries cannot be read at once: the
// listing gets them once it has given back what it keeps, or fails with the system's reason;
// it never passes for an empty folder.
TEST(FolderReader, AFolderWhoseEntriesCannotBeReadIsNoEmptyFolder) {
    TempDir dir;
    dir.Write("a", "1");
    dir.Write("b", "2");
    const std::string name = std::filesystem::path(dir.Str()).filename().string();
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside its parent" : "by its text");
        Walked walked(dir.Str() + "/..");
        Folders folders;
        const uint32_t alone =
            folders.Add(PathInfo::AbsoluteFolder(dir.Str()), "", FolderMap::kNone);
        FolderReader reader(folders);
        FolderReader::Listing listing;
        int error = 0;
        uint32_t child = 0;
        FolderReader::Outcome outcome;
        {
            const OneDescriptorLeft tight;
            outcome = inside ? walked.Enter(name, error, child, listing)
                             : reader.List(alone, nullptr, listing, error);
        }
        if (outcome == FolderReader::Outcome::Listed) {
            EXPECT_EQ(listing.items.size(), 2u);
        } else {
            EXPECT_EQ(outcome, FolderReader::Outcome::Failed);
            EXPECT_EQ(error, EMFILE) << SystemError::Text(error);
        }
    }
}
#endif
