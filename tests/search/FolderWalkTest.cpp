#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "DuplicateSearch.h"
#include "PathInfo.h"
#include "SearchHarness.h"
#include "SystemError.h"
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {
const std::string kSep(1, PathInfo::kSeparator);
const std::string kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// Every case runs with the walk's thread alone and with several hashing threads: what is
// recorded must not tell them apart.
class FolderWalkTest : public testing::TestWithParam<unsigned> {
protected:
    TempDir dir;
    SearchHarness search;

    FolderWalkTest() { search.request.threads = GetParam(); }

    // Relative paths use '/' whatever the system, to keep the expectations short.
    std::string Write(const std::string& relative, const std::string& bytes) {
        std::string native = relative;
        for (char& c : native)
            if (c == '/') c = PathInfo::kSeparator;
        return dir.Write(native, bytes);
    }

    void Run(const std::string& folderText) { search.Run(folderText); }

    // The recorded files as paths below the temporary folder, '/'-separated, in walk order.
    std::vector<std::string> Walked() {
        std::vector<std::string> out;
        const std::string prefix = dir.Str() + kSep;
        for (const Row& e : search.Entries()) {
            std::string path = e.folder + e.fileName;
            EXPECT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
            path.erase(0, prefix.size());
            for (char& c : path)
                if (c == PathInfo::kSeparator) c = '/';
            out.push_back(path);
        }
        return out;
    }

    void ExpectCounters(int32_t files, int64_t bytes) {
        EXPECT_EQ(search.fileCount.load(), files);
        EXPECT_EQ(search.byteCount.load(), bytes);
        EXPECT_EQ(search.rows, search.Entries());
    }
};
}  // namespace

TEST_P(FolderWalkTest, SubFolderIsWalkedWhereItIsMet) {
    Write("a", "one");
    Write("s/c", "three");
    Write("z", "two!");
    Run(dir.Str());
    ASSERT_EQ(Walked(), (std::vector<std::string>{"a", "s/c", "z"}));
    const std::vector<Row>& e = search.Entries();
    EXPECT_EQ(e[0].folder, dir.Str() + kSep);
    EXPECT_EQ(e[1].folder, dir.Str() + kSep + "s" + kSep);
    EXPECT_EQ(e[1].fileName, "c");
    EXPECT_EQ(e[0].hash, SearchHarness::Md5("one"));
    EXPECT_EQ(e[1].hash, SearchHarness::Md5("three"));
    EXPECT_EQ(e[2].size, 4);
    EXPECT_EQ(e[2].groupId, 2);
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(search.rows[i].folder + search.rows[i].fileName, e[i].folder + e[i].fileName);
    }
    ExpectCounters(3, 12);
}

TEST_P(FolderWalkTest, FolderWithOrWithoutFinalSeparator) {
    Write("x", "1");
    Write("s/y", "22");
    for (const std::string& text : {dir.Str(), dir.Str() + kSep}) {
        Run(text);
        EXPECT_EQ(Walked(), (std::vector<std::string>{"s/y", "x"})) << text;
        ASSERT_EQ(search.Entries().size(), 2u);
        EXPECT_EQ(search.Entries()[1].folder, dir.Str() + kSep) << text;
        ExpectCounters(2, 3);
    }
}

TEST_P(FolderWalkTest, RelativeFolderIsRecordedAbsolute) {
    Write("sub/f", "abc");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Run("sub");
    std::filesystem::current_path(saved);
    ASSERT_EQ(search.Entries().size(), 1u);
    EXPECT_EQ(search.Entries()[0].folder, dir.Str() + kSep + "sub" + kSep);
    EXPECT_EQ(search.Entries()[0].hash, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_P(FolderWalkTest, NothingToRecord) {
    const std::string empty = dir.MakeDir("empty");
    dir.MakeDir("empty" + kSep + "inner");
    const std::string file = Write("file", "x");
    for (const std::string& text : {empty, file, dir.Str() + kSep + "missing", std::string()}) {
        Run(text);
        EXPECT_TRUE(search.Entries().empty()) << text;
        EXPECT_EQ(search.store.Index().Size(), 0u) << text;
        ExpectCounters(0, 0);
    }
}

TEST_P(FolderWalkTest, ZeroLengthFilesFormOneGroup) {
    Write("e1", "");
    Write("e2", "");
    Write("f", "x");
    Write("s/e3", "");
    Run(dir.Str());
    ASSERT_EQ(Walked(), (std::vector<std::string>{"e1", "e2", "f", "s/e3"}));
    const std::vector<Row>& e = search.Entries();
    const int32_t groups[] = {0, 0, 2, 0};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].groupId, groups[i]) << i;
        if (i != 2) {
            EXPECT_EQ(e[i].hash, kEmptyMd5);
            EXPECT_EQ(e[i].size, 0);
        }
    }
    EXPECT_EQ(search.store.Index().Size(), 2u);
    ExpectCounters(4, 1);
}

TEST_P(FolderWalkTest, SecondSearchStartsAgainAtZero) {
    Write("a", "same");
    Write("b", "same");
    Write("c", "other");
    Run(dir.Str());
    const std::vector<Row> first = search.Entries();
    Run(dir.Str());
    const std::vector<Row>& second = search.Entries();
    ASSERT_EQ(second.size(), 3u);
    const int32_t groups[] = {0, 0, 2};
    for (size_t i = 0; i < second.size(); ++i) {
        EXPECT_EQ(second[i].groupId, groups[i]);
        EXPECT_EQ(second[i].groupId, first[i].groupId);
        EXPECT_EQ(second[i].hash, first[i].hash);
    }
    ExpectCounters(3, 13);
}

// Stopped from the row sink: nothing after that row is recorded, at any level.
TEST_P(FolderWalkTest, CancelFromTheRowSink) {
    Write("a", "1");
    Write("s/c", "22");
    Write("s/d", "333");
    Write("s/t/e", "4444");
    Write("z", "55555");
    struct Case {
        std::string cancelAt;
        std::vector<std::string> walked;
        int64_t bytes;
    };
    const Case cases[] = {
        {"a", {"a"}, 1},
        {"s/c", {"a", "s/c"}, 3},
        {"s/t/e", {"a", "s/c", "s/d", "s/t/e"}, 10},
        {"z", {"a", "s/c", "s/d", "s/t/e", "z"}, 15},
    };
    for (const Case& c : cases) {
        SearchHarness walk;
        walk.request.threads = GetParam();
        walk.onRow = [&](const Row& e) {
            std::string path = e.folder + e.fileName;
            for (char& ch : path)
                if (ch == PathInfo::kSeparator) ch = '/';
            std::string wanted = dir.Str() + kSep + c.cancelAt;
            for (char& ch : wanted)
                if (ch == PathInfo::kSeparator) ch = '/';
            if (path == wanted) walk.Cancel();
        };
        EXPECT_EQ(walk.Run(dir.Str()), DuplicateSearch::Outcome::Stopped);
        ASSERT_EQ(walk.Entries().size(), c.walked.size()) << c.cancelAt;
        EXPECT_EQ(walk.rows.size(), c.walked.size()) << c.cancelAt;
        EXPECT_EQ(walk.fileCount.load(), static_cast<int32_t>(c.walked.size())) << c.cancelAt;
        EXPECT_EQ(walk.byteCount.load(), c.bytes) << c.cancelAt;
        EXPECT_EQ(walk.Entries().back().fileName,
                  c.walked.back().substr(c.walked.back().rfind('/') + 1));
    }
}

// A folder that vanishes after its parent was listed contributes nothing; the walk goes
// on with the next entry of the parent.
TEST_P(FolderWalkTest, FolderThatCannotBeListed) {
    // The row sink changes the tree: only a walk in step with the rows sees it at once.
    if (GetParam() != 1) GTEST_SKIP() << "the walk runs ahead of the rows";
    Write("a", "1");
    Write("s/c", "2");
    Write("s/deeper/d", "3");
    Write("t/e", "4");
    search.onRow = [&](const Row& e) {
        if (e.fileName == "a") std::filesystem::remove_all(dir.Path() / "s");
    };
    Run(dir.Str());
    EXPECT_EQ(Walked(), (std::vector<std::string>{"a", "t/e"}));
    ExpectCounters(2, 2);
    ASSERT_EQ(search.skipped.size(), 1u);
    EXPECT_EQ(search.skipped[0].first, dir.Str() + kSep + "s" + kSep);
}

#ifdef _WIN32
// Windows only: a file another process holds without sharing it for reading.
TEST_P(FolderWalkTest, FileHeldWithoutSharing) {
    const std::string held = Write("held", "12345678");
    Write("plain", "12345678");
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Run(dir.Str());
    CloseHandle(h);
    ASSERT_EQ(Walked(), (std::vector<std::string>{"held", "plain"}));
    EXPECT_EQ(search.Entries()[0].hash, "Error");
    EXPECT_EQ(search.Entries()[0].groupId, -1);
    EXPECT_EQ(search.Entries()[0].size, 8);
    EXPECT_EQ(search.Entries()[1].groupId, 1);
    ExpectCounters(2, 16);
}

// Under Wine, which makes no working directory symbolic link of its own, links are made
// by the Unix side's tools (Wine starts Unix programs) on the paths Wine maps the names to.
// Runs /bin/TOOL with the Unix names of the paths; false when not under Wine.
bool RunUnixTool(const std::string& tool, const std::vector<std::filesystem::path>& paths) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return false;
    std::string command = "Z:\\bin\\" + tool;
    for (const std::filesystem::path& path : paths) {
        char* name = unixName(path.wstring().c_str());
        if (name == nullptr) return false;
        command += std::string(" \"") + name + "\"";
        HeapFree(GetProcessHeap(), 0, name);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Waits until the path is there (or gone): a Unix process's end is not always seen.
bool WaitForPath(const std::filesystem::path& path, bool there) {
    for (int i = 0; i < 100; ++i) {
        if ((GetFileAttributesA(path.string().c_str()) != INVALID_FILE_ATTRIBUTES) == there)
            return true;
        Sleep(50);
    }
    return false;
}

// Directory symbolic links that list as folders, removed before the tree is: Wine shows a
// POSIX link as a plain folder, and removing the tree would follow it round the loop.
class FolderLinks {
public:
    ~FolderLinks() {
        for (const std::filesystem::path& link : m_unixLinks) {
            RunUnixTool("rm -f", {link});
            WaitForPath(link, false);
        }
    }
    // False where no such link can be made.
    bool Make(const std::filesystem::path& target, const std::filesystem::path& link) {
        constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
        for (const DWORD flags : {SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged,
                                  static_cast<DWORD>(SYMBOLIC_LINK_FLAG_DIRECTORY)}) {
            if (!CreateSymbolicLinkA(link.string().c_str(), target.string().c_str(), flags))
                continue;
            const DWORD attributes = GetFileAttributesA(link.string().c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return true;
            RemoveDirectoryA(link.string().c_str());  // a success that made nothing usable
        }
        if (!RunUnixTool("ln -s", {target, link})) return false;
        m_unixLinks.push_back(link);
        return WaitForPath(link, true);
    }

private:
    std::vector<std::filesystem::path> m_unixLinks;
};

// A link to an ancestor is entered once and the loop ends where it closes, as on POSIX;
// a link to a folder that is no ancestor is still walked. The order of a listing is the
// file system's, so the paths are compared as a set.
TEST_P(FolderWalkTest, LinkLoopEndsAtOnce) {
    Write("a", "1");
    Write("s/c", "2");
    Write("t/d", "3");
    FolderLinks links;
    if (!links.Make(dir.Path(), dir.Path() / "s" / "up"))
        GTEST_SKIP() << "directory symbolic links cannot be made here";
    ASSERT_TRUE(links.Make(dir.Path() / "s", dir.Path() / "t" / "loop"));
    ASSERT_TRUE(links.Make(dir.Path() / "t", dir.Path() / "s" / "to-t"));
    // Round the loops the walk would record thousands of rows: stop it well before.
    search.onRow = [&](const Row&) {
        if (search.rows.size() > 20) search.Cancel();
    };
    Run(dir.Str());
    std::vector<std::string> walked = Walked();
    std::sort(walked.begin(), walked.end());
    // s/to-t/loop leads back to s and t/loop/to-t to t, each being walked then; t/loop
    // leads to s once s is done.
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "s/c", "s/to-t/d", "t/d", "t/loop/c"}));
}
#else
// POSIX only from here: links, special files and names Windows cannot hold.

// A tree with every kind of link the walk meets: to a file, to a sibling folder, to an
// ancestor, and (with `root`) to the top of the file system.
void MakeLinkedTree(const TempDir& tree, bool root) {
    tree.Write("a", "1");
    tree.Write("s/t/c", "2");
    tree.Write("u/d", "3");
    const std::filesystem::path base = tree.Path();
    std::filesystem::create_symlink(base / "a", base / "s" / "to-file");
    std::filesystem::create_directory_symlink(base / "u", base / "s" / "to-sibling");
    std::filesystem::create_directory_symlink(base / "s", base / "s" / "t" / "to-ancestor");
    std::filesystem::create_directory_symlink(base, base / "u" / "to-top");
    if (root) std::filesystem::create_directory_symlink("/", base / "s" / "to-root");
}

TEST_P(FolderWalkTest, LinksToFoldersAreWalkedOnlyWhenAsked) {
    struct Case {
        bool followLinks;
        bool linkToRoot;
        std::vector<std::string> walked;
    };
    const Case cases[] = {
        // Left alone: the real files and the link to a file, each once.
        {false, true, {"a", "s/t/c", "s/to-file", "u/d"}},
        {false, false, {"a", "s/t/c", "s/to-file", "u/d"}},
        // Followed: a second way into a folder that is not an ancestor is walked again; a
        // folder already being walked is not entered, so both loops end where they close.
        {true, false, {"a", "s/t/c", "s/to-file", "s/to-sibling/d", "u/d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "follow " << c.followLinks << ", root " << c.linkToRoot);
        TempDir tree;
        MakeLinkedTree(tree, c.linkToRoot);
        SearchHarness walk;
        walk.request.threads = GetParam();
        walk.request.followLinks = c.followLinks;
        // A row through the link to the root means the walk left the tree: stop it there.
        walk.onRow = [&](const Row& e) {
            if (e.folder.find("/to-root/") != std::string::npos) walk.Cancel();
        };
        walk.Run(tree.Str());
        std::vector<std::string> walked;
        for (const Row& e : walk.Entries())
            walked.push_back((e.folder + e.fileName).substr(tree.Str().size() + 1));
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(walk.fileCount.load(), static_cast<int32_t>(c.walked.size()));
    }
}

// Each of three loops, followed, ends at once: links to the top folder, to the folder
// holding the link, and to a folder between.
TEST_P(FolderWalkTest, FollowedLinkLoopEnds) {
    const std::vector<std::string> targets = {"", "s/t", "s"};
    for (const std::string& target : targets) {
        TempDir tree;
        tree.Write("a", "1");
        tree.Write("s/t/c", "2");
        std::filesystem::create_directory_symlink(tree.Path() / target,
                                                  tree.Path() / "s" / "t" / "loop");
        SearchHarness walk;
        walk.request.threads = GetParam();
        walk.request.followLinks = true;
        walk.Run(tree.Str());
        ASSERT_EQ(walk.Entries().size(), 2u) << target;
        EXPECT_EQ(walk.Entries()[1].folder, tree.Str() + "/s/t/") << target;
        EXPECT_EQ(walk.fileCount.load(), 2) << target;
    }
}

// A folder the user names through a link is walked: only links met below it are left.
TEST_P(FolderWalkTest, NamedFolderMayBeALink) {
    Write("s/c", "2");
    std::filesystem::create_directory_symlink(dir.Path() / "s", dir.Path() / "t");
    Run(dir.Str() + "/t");
    ASSERT_EQ(search.Entries().size(), 1u);
    EXPECT_EQ(search.Entries()[0].folder, dir.Str() + "/t/");
}

// Kernel interfaces mounted below the chosen folder are left alone; a real file system
// mounted there is walked. Needs the right to mount (root).
TEST_P(FolderWalkTest, PseudoFileSystemsBelowTheFolderAreSkipped) {
    struct Case {
        const char* type;
        bool walked;
    };
    const Case cases[] = {{"proc", false}, {"sysfs", false}, {"devtmpfs", false}, {"tmpfs", true}};
    Write("a", "1");
    std::vector<std::string> mounted;
    std::vector<std::string> expected = {"a"};
    for (const Case& c : cases) {
        const std::string point = dir.MakeDir(c.type);
        if (::mount(c.type, point.c_str(), c.type, 0, nullptr) != 0) {
            std::cout << "cannot mount " << c.type << " here; left out\n";
            continue;
        }
        mounted.push_back(point);
        if (c.walked) {
            Write(std::string(c.type) + "/inner", "2");
            expected.push_back(std::string(c.type) + "/inner");
        }
    }
    struct Unmount {
        const std::vector<std::string>& points;
        ~Unmount() {
            for (const std::string& point : points) ::umount2(point.c_str(), MNT_DETACH);
        }
    } unmount{mounted};
    if (mounted.empty()) GTEST_SKIP() << "mounting is refused here";
    // Stops a walk that went in at its first file: some of these files never end.
    search.onRow = [&](const Row& e) {
        if (e.folder.compare(0, dir.Str().size() + 7, dir.Str() + "/tmpfs/") != 0 &&
            e.folder != dir.Str() + "/")
            search.Cancel();
    };
    Run(dir.Str());
    EXPECT_EQ(Walked(), expected);

    // Named itself, such a folder is walked as asked.
    if (std::find(mounted.begin(), mounted.end(), dir.Str() + "/proc") == mounted.end()) return;
    search.onRow = nullptr;
    Run(dir.Str() + "/proc/self/fdinfo");
    EXPECT_FALSE(search.Entries().empty());
}

TEST_P(FolderWalkTest, SpecialFilesAndDanglingLinks) {
    const std::filesystem::path base = dir.Path();
    Write("a", "12345");
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(base / "gone", base / "dangling");
    std::filesystem::create_directory_symlink(base / "gone-folder", base / "dangling-folder");
    std::filesystem::create_symlink(base / "a", base / "to-a");
    // A listening socket: opening it fails at once.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (base / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(sock, 1), 0);

    Run(dir.Str());
    ::close(sock);
    ASSERT_EQ(Walked(), (std::vector<std::string>{"a", "dangling", "dangling-folder", "fifo",
                                                  "sock", "to-a"}));
    struct Expected {
        int32_t group;
        bool failed;
        int64_t size;
    };
    const Expected expected[] = {{0, false, 5}, {-1, true, -1}, {-1, true, -1},
                                 {-1, true, 0}, {-1, true, 0},  {0, false, 5}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Row& e = search.Entries()[i];
        EXPECT_EQ(e.groupId, expected[i].group) << e.fileName;
        EXPECT_EQ(e.hash == "Error", expected[i].failed) << e.fileName;
        EXPECT_EQ(e.size, expected[i].size) << e.fileName;
    }
    // The two unreadable sizes count as files but add no bytes.
    ExpectCounters(6, 10);
}

// A folder swapped for a link out of the tree between its parent's listing and its own is
// not walked: its files are not listed, the rest of the tree is, and the folder is told.
TEST_P(FolderWalkTest, FolderSwappedForALinkIsNotWalked) {
    if (GetParam() != 1) GTEST_SKIP() << "the walk runs ahead of the rows";
    TempDir outside;
    outside.Write("secret1", "s1");
    outside.Write("deeper/secret2", "s2");
    Write("a", "1");
    Write("z/f", "2");
    Write("zz/g", "3");
    search.onRow = [&](const Row& e) {
        if (e.fileName != "a") return;
        std::filesystem::rename(dir.Path() / "z", dir.Path() / "z.old");
        std::filesystem::create_directory_symlink(outside.Path(), dir.Path() / "z");
    };
    Run(dir.Str());
    EXPECT_EQ(Walked(), (std::vector<std::string>{"a", "zz/g"}));
    ASSERT_EQ(search.skipped.size(), 1u);
    EXPECT_EQ(search.skipped[0].first, dir.Str() + "/z/");
    EXPECT_EQ(search.skipped[0].second, SystemError::kReplaced);
}

// The file in hand grows or shrinks the whole time it is read: read once more, it changed
// again, so its row says it failed rather than pair a digest with a size of other bytes.
TEST_P(FolderWalkTest, FileChangingWhileReadFails) {
    Write("a", "1");
    const std::string moving = Write("moving", std::string(8 << 20, 'm'));
    Write("z", "2");
    // A writer starved of the processor for the length of a read (a busy machine, more
    // search threads than cores) leaves the file unchanged meanwhile: its digest is then right,
    // and the search is tried again. A walk that misses changes never fails the file.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::atomic<bool> done{false};
        std::thread writer([&] {
            std::FILE* f = std::fopen(moving.c_str(), "r+b");
            ASSERT_NE(f, nullptr);
            for (long round = 0; !done.load(); ++round) {
                // Grows and shrinks by turns, so its size and times change all the time.
                std::fseek(f, 0, SEEK_END);
                std::fputs("more", f);
                std::fflush(f);
                if (round % 64 == 63 && ::ftruncate(::fileno(f), 8 << 20) != 0) break;
            }
            std::fclose(f);
        });
        Run(dir.Str());
        done = true;
        writer.join();
        ASSERT_EQ(Walked(), (std::vector<std::string>{"a", "moving", "z"}));
        if (search.Entries()[1].hash != "Error") continue;
        const Row& row = search.Entries()[1];
        EXPECT_EQ(row.groupId, -1);
        EXPECT_EQ(row.size, -1);
        EXPECT_EQ(search.changed, std::vector<std::string>{moving});
        EXPECT_EQ(search.Entries()[2].groupId, 2);
        return;
    }
    ADD_FAILURE() << "a file written to the whole time it was read was never seen changing";
}

TEST_P(FolderWalkTest, NamesComeBackByteForByte) {
    const std::vector<std::string> names = {"\xff\xfe latin1 \xe9", "tab\there",
                                            "line\nbreak",          "cr\rhere",
                                            "back\\slash",          "\xc3\xa9t\xc3\xa9"};
    for (const std::string& name : names) Write(name, name);
    const std::string oddFolder = "dossier \xe9\t\n";
    Write(oddFolder + "/inner", "inner");  // holds its name too
    Run(dir.Str());
    std::vector<std::string> expected = names;
    expected.push_back(oddFolder + "/inner");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Walked(), expected);
    for (const Row& e : search.Entries()) {
        // Each file holds its own name.
        EXPECT_EQ(e.hash, SearchHarness::Md5(e.fileName)) << e.fileName;
        EXPECT_EQ(e.size, static_cast<int64_t>(e.fileName.size())) << e.fileName;
        if (e.fileName == "inner") {
            EXPECT_EQ(e.folder, dir.Str() + "/" + oddFolder + "/");
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Threads, FolderWalkTest, testing::Values(1u, 4u),
                         [](const testing::TestParamInfo<unsigned>& threads) {
                             return "j" + std::to_string(threads.param);
                         });

// Sizes past 32 bits come from the open file as they came from the path. Out of the threaded
// tests: reading 4 GiB takes a while, and longer under the race checker.
TEST(FolderWalkSizes, SparseFileOver4GiBWithSeveralThreads) {
    TempDir dir;
    const std::string sparse = dir.Write("sparse", "");
    const int64_t size = (int64_t{4} << 30) + 3;
    std::filesystem::resize_file(sparse, static_cast<std::uintmax_t>(size));
    dir.Write("small", "x");
    SearchHarness search;
    search.request.threads = 2;
    search.Run(dir.Str());
    ASSERT_EQ(search.Entries().size(), 2u);
    EXPECT_EQ(search.Entries()[0].fileName, "small");
    EXPECT_EQ(search.Entries()[1].fileName, "sparse");
    EXPECT_EQ(search.Entries()[1].size, size);
    EXPECT_EQ(search.Entries()[1].groupId, 1);
    EXPECT_EQ(search.byteCount.load(), size + 1);
}
