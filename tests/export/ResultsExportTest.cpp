/*
 * Tests the export of duplicate-search results as a tab-separated text file: ExportLine turns one
 * row into a line, and ExportResults writes a fixed header and then every line, each ending in
 * CRLF, to a path. WriteExportLines hands the same lines, header first, to a callback, so tests
 * can build the expected bytes. The cases cover hand-made rows, a golden export of a real
 * DuplicateSearch run over a temporary tree, and paths that must be refused. On POSIX they add
 * symlinks, fifos, devices, part-way write failures and files that cannot be replaced without
 * changing them. Many tests check the folder's names afterwards to prove that no helper file is
 * left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DuplicateSearch.h"
#include "ExportTarget.h"
#include "ExportTestUtil.h"
#include "PathInfo.h"
#include "ResultsExport.h"
#include "RowList.h"
#include "SearchObserver.h"
#include "StoreRows.h"
#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif

namespace fs = std::filesystem;

namespace {
// Every export starts with this header, including one with no rows.
const std::string kHeader = "Id\tDossier\tFichier\tTaille\tHash\r\n";
// The platform's path separator as a string, so that folder fields are built the way a search
// would build them.
const std::string kSep(1, PathInfo::kSeparator);

// An observer that ignores every recorded entry, so the search runs with no output.
class Quiet : public SearchObserver {
public:
    void Recorded(size_t, int64_t) override {}
};

// The names in a folder: a failed or finished export leaves nothing of its own behind.
std::set<std::string> Names(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(dir.Path()))
        names.insert(item.path().filename().string());
    return names;
}

// Builds count rows with ids 0 to count-1, sizes 1000+i and the same folder and hash. For example,
// 3 gives file0.bin to file2.bin, sized 1000 to 1002. Two calls with the same count give equal
// rows, so tests can call it again to build the expected line.
RowList SomeEntries(int count) {
    RowList entries;
    for (int i = 0; i < count; ++i)
        entries.Add(i, kSep + "data" + kSep, "file" + std::to_string(i) + ".bin", 1000 + i,
                    "0123456789abcdef0123456789abcdef");
    return entries;
}

const std::string kHex = "0123456789abcdef0123456789abcdef";

// Each case pairs the fields with the exact line expected. The rows cover an id and size of -1
// with the hash "Error" (the form an unreadable entry takes in the golden test), the largest int32
// id, a size past 32 bits, and non-ASCII bytes that pass through unchanged.
TEST(ResultsExportTest, LinesOfHandMadeEntries) {
    struct Case {
        int32_t id;
        std::string folder, name;
        int64_t size;
        std::string hash;
        std::string line;
    };
    const Case cases[] = {
        {0, kSep + "a" + kSep, "x.txt", 12, "d41d8cd98f00b204e9800998ecf8427e",
         "0\t" + kSep + "a" + kSep + "\tx.txt\t12\td41d8cd98f00b204e9800998ecf8427e"},
        {-1, "/b/", "gone", -1, "Error", "-1\t/b/\tgone\t-1\tError"},
        {2147483647, "/b/", "huge.img", 5368709120LL, "00ff00ff00ff00ff00ff00ff00ff00ff",
         "2147483647\t/b/\thuge.img\t5368709120\t00ff00ff00ff00ff00ff00ff00ff00ff"},
        {7, "/caf\xc3\xa9/", "\xe9t\xe9 .txt", 0, kHex,
         "7\t/caf\xc3\xa9/\t\xe9t\xe9 .txt\t0\t" + kHex},
#ifndef _WIN32
        // Bytes that would break the line or the fields are escaped, and only those.
        {3, "/a\\b/", "t\tc\rl\nx", 1, kHex, "3\t/a\\\\b/\tt\\tc\\rl\\nx\t1\t" + kHex},
#endif
    };
    RowList entries;
    for (const Case& c : cases) entries.Add(c.id, c.folder, c.name, c.size, c.hash);
    // Rows come back in the order they were added, so row i matches cases[i].
    for (size_t i = 0; i < entries.Count(); ++i)
        EXPECT_EQ(ExportLine(entries.Row(i)), cases[i].line);

    TempDir dir;
    const std::string path = (dir.Path() / "hand.txt").string();
    // The file is the header and then each line with CRLF, with no extra blank line at the end.
    std::string expected = kHeader;
    for (const Case& c : cases) expected += c.line + "\r\n";
    ASSERT_TRUE(ExportResults(path, entries));
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(ResultsExportTest, BeforeAnySearchTheHeaderAlone) {
    TempDir dir;
    // Checking Names afterwards proves that no extension is added and no temporary file remains.
    const std::string path = (dir.Path() / "empty").string();  // no extension added
    ASSERT_TRUE(ExportResults(path, RowList()));
    EXPECT_EQ(ReadBytes(path), kHeader);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"empty"}));
}

// a.txt, b/c.txt and, on POSIX, the tabbed name all hold the same bytes, so they share one hash
// and the id 0. The golden text also fixes the order of the lines.
TEST(ResultsExportTest, GoldenExportOfASearch) {
    TempDir tree;
    tree.Write("a.txt", "same");
    tree.Write("b" + kSep + "c.txt", "same");
    tree.Write("b" + kSep + "d.bin", "other bytes");
    tree.Write("e", "");
#ifndef _WIN32
    // A dangling symlink cannot be read, so it must come out as a row with id -1, size -1 and the
    // hash "Error".
    ASSERT_EQ(::symlink("nowhere", (tree.Path() / "lost").c_str()), 0);
    tree.Write("name\twith\\tab", "same");
#endif
    EntryStore store;
    Quiet quiet;
    SearchRequest request;
    request.roots.push_back(SearchRoot{tree.Str(), false});
    // A default stop_token can never be asked to stop, so the search runs over the whole tree.
    DuplicateSearch::Run(request, store, quiet, std::stop_token());

    // The folder field is the root plus a trailing separator; files in b add "b" and another
    // separator.
    const std::string root = tree.Str() + kSep;
    const std::string same = "51037a4a37730f52c8732586d3aaa316";
    std::string golden = kHeader;
    golden += "0\t" + root + "\ta.txt\t4\t" + same + "\r\n";
    golden += "0\t" + root + "b" + kSep + "\tc.txt\t4\t" + same + "\r\n";
    golden += "2\t" + root + "b" + kSep + "\td.bin\t11\t6eff3450105497cc2ce22ea267f564ba\r\n";
    golden += "3\t" + root + "\te\t0\td41d8cd98f00b204e9800998ecf8427e\r\n";
#ifndef _WIN32
    golden += "-1\t" + root + "\tlost\t-1\tError\r\n";
    // In the name, the tab is written as backslash-t and the backslash is doubled, so the fields
    // still split on real tabs.
    golden += "0\t" + root + "\tname\\twith\\\\tab\t4\t" + same + "\r\n";
#endif

    TempDir out;
    const std::string path = (out.Path() / "results.txt").string();
    ASSERT_TRUE(ExportResults(path, StoreRows(store)));
    EXPECT_EQ(ReadBytes(path), golden);
}

TEST(ResultsExportTest, ReplacesAnExistingFileWithoutAQuestion) {
    TempDir dir;
    // The old content is longer than the new, so a target that was not truncated would show
    // leftover bytes.
    const std::string path = dir.Write("out.txt", "old export, much longer than the new one\r\n");
#ifndef _WIN32
    // A mode that is not the default, so the check below shows the mode is carried over to the
    // replaced file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
#endif
    ASSERT_TRUE(ExportResults(path, SomeEntries(1)));
    EXPECT_EQ(ReadBytes(path), kHeader + ExportLine(SomeEntries(1).Row(0)) + "\r\n");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"out.txt"}));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replaced file's rights are kept
#endif
}

// Three refusals: a missing parent folder, an existing directory and an empty path. Each must
// return false and create nothing.
TEST(ResultsExportTest, RefusedPathsWriteNothing) {
    TempDir dir;
    const std::string folder = dir.MakeDir("folder");
    for (const std::string& path :
         {(dir.Path() / "missing" / "out.txt").string(), folder, std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ExportResults(path, SomeEntries(3)));
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"folder"}));
    EXPECT_TRUE(fs::is_empty(folder));
}

#ifdef _WIN32
// Share mode 0 means no other open of the file can succeed while held is open. The export must
// fail and leave the old content.
TEST(ResultsExportTest, FileInUseIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir.Write("busy.txt", "in use");
    HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ExportResults(path, SomeEntries(3)));
    ::CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), "in use");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"busy.txt"}));
}
#else
// Every write to /dev/full fails. The export must report this and must not replace the device with
// a regular file.
TEST(ResultsExportTest, FullDeviceIsAFailureAndStaysADevice) {
    EXPECT_FALSE(ExportResults("/dev/full", SomeEntries(3)));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Files may not grow past a small size while it lives, so that writes fail part-way as
// on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that going past the limit makes write fail with an error instead of
    // killing the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the saved limit and the old handler, so later tests can write files of any size.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int);
};

// A thousand rows come to more than 4096 bytes (checked below), so the write fails part-way. An
// existing target must keep its old bytes, and a new name must not be created at all.
TEST(ResultsExportTest, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "the previous export\r\n";
    const std::string kept = dir.Write("results.txt", old);
    const std::string fresh = (dir.Path() / "fresh.txt").string();
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(ExportResults(kept, SomeEntries(1000)));
        EXPECT_FALSE(ExportResults(fresh, SomeEntries(1000)));
    }
    EXPECT_EQ(ReadBytes(kept), old);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"results.txt"}));
    ASSERT_TRUE(ExportResults(kept, SomeEntries(1000)));  // fine again without the limit
    std::string whole;
    // The callback gets each line without its line ending and returns true to go on. Because the
    // header comes first, whole equals the full file.
    WriteExportLines(SomeEntries(1000), [&whole](const std::string& line) {
        whole += line + "\r\n";
        return true;
    });
    EXPECT_GT(whole.size(), 4096u);
    EXPECT_EQ(ReadBytes(kept), whole);
}

// The link must stay a link, and the file it names gets the new content.
TEST(ResultsExportTest, LinkKeepsPointingAtTheReplacedFile) {
    TempDir dir;
    const std::string target = dir.Write("real.txt", "old");
    const std::string link = (dir.Path() / "link.txt").string();
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    ASSERT_TRUE(ExportResults(link, RowList()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(target), kHeader);
}

// A link whose target is missing is written through, as the shell's ">" does: the target is
// made and the links stay links, however many lead to it.
TEST(ResultsExportTest, DanglingLinkIsWrittenThrough) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string> > links;  // link, what it names
        std::string made;
    };
    // In each case the export goes through the first link. made is where the content must land,
    // relative to the temporary folder: next to the link, at the end of a two-link chain, or one
    // level up.
    const Case cases[] = {
        {"beside", {{"link.txt", "made.txt"}}, "made.txt"},
        {"chain", {{"link.txt", "next"}, {"next", "sub/made.txt"}}, "sub/made.txt"},
        {"up", {{"sub/link.txt", "../made.txt"}}, "made.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.MakeDir("sub");
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(::symlink(target.c_str(), (dir.Path() / link).c_str()), 0);
        ASSERT_TRUE(ExportResults((dir.Path() / c.links.front().first).string(), SomeEntries(1)));
        for (const auto& [link, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir.Path() / link));
        EXPECT_EQ(ReadBytes((dir.Path() / c.made).string()),
                  kHeader + ExportLine(SomeEntries(1).Row(0)) + "\r\n");
    }
}

// The user and group id that child processes switch to, so that permission checks apply even when
// the tests run as root.
constexpr uid_t kNobody = 65534;

// What ExportTarget::Writable answers for a user who is not root (root may write anywhere);
// -1 when it cannot be run.
int WritableAsNobody(const std::string& path) {
    // In the child, extra groups are dropped first, then the group, then the user; once the user
    // id is dropped, the group could no longer be changed. Writable's answer goes back as the exit
    // status, and 255 means the switch failed.
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        ::_exit(ExportTarget::Writable(path));
    }
    int status = 0;
    // A wait that fails, or a child that ends by a signal, counts as not run.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// Whether an export can be written at a target is known before anything is made: the reason
// as an errno value, and nothing made or changed.
TEST(ResultsExportTest, WritableTellsWhyAndMakesNothing) {
    // Mode 0755 lets kNobody look into dir and closed but not add files to them.
    TempDir dir;
    const std::string file = dir.Write("file.txt", "kept");
    const std::string folder = dir.MakeDir("folder");
    const std::string closed = dir.MakeDir("closed");
    ::chmod(closed.c_str(), 0755);
    ::chmod(dir.Str().c_str(), 0755);
    struct Case {
        std::string path;
        bool asNobody;
        int error;
    };
    // An error of 0 means the export could be written there. A directory, a missing parent and a
    // regular file used as a parent each give their own errno.
    const Case cases[] = {
        {file, false, 0},
        {(dir.Path() / "new.txt").string(), false, 0},
        {folder, false, EISDIR},
        {(dir.Path() / "missing" / "x.txt").string(), false, ENOENT},
        {file + "/x.txt", false, ENOTDIR},
        {"/dev/null", false, 0},
        // Another user's file and folder, open to reading only.
        {file, true, EACCES},
        {closed + "/new.txt", true, EACCES},
    };
    const std::set<std::string> before = Names(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.asNobody ? " as nobody" : ""));
        const int error = c.asNobody ? WritableAsNobody(c.path) : ExportTarget::Writable(c.path);
        // GTEST_SKIP returns from the test, so the cases after it are not checked, nor are the
        // checks at the end.
        if (error < 0) GTEST_SKIP() << "cannot run as another user here";
        EXPECT_EQ(error, c.error);
    }
    // Writable must neither create nor change anything in the folder.
    EXPECT_EQ(Names(dir), before);
    EXPECT_EQ(ReadBytes(file), "kept");
}

// Runs the export in a child process with the rights of an ordinary user (root may write
// anywhere, which hides the cases below); false when it fails or cannot be run.
bool ExportAsNobody(const std::string& path, const ExportRows& entries) {
    // Exit status 0 means the export succeeded, 1 that it failed and 2 that the switch of user
    // failed. Any status other than 0, or a child killed by a signal, gives false.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ::_exit(ExportResults(path, entries) ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A failed stat is recorded with EXPECT, not ASSERT, so the zeroed struct is returned and the test
// goes on.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Moving a new file over the old one would change it beyond its content, or no file may be
// made beside it: the export is then written into the file itself, as a plain write does.
TEST(ResultsExportTest, WrittenInPlaceWhereReplacingWouldChangeTheFile) {
    // Only root can hand files and folders to kNobody with chown.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
    struct Case {
        const char* what;
        bool asNobody;      // the export runs as an ordinary user
        bool closedFolder;  // that user may not add files to the folder
        uid_t owner;
        gid_t group;
        bool secondLink;
        bool inPlace;  // the same file afterwards, not a new one moved over it
    };
    // inPlace cases keep the same inode. A closed folder blocks adding a file, replacing would
    // split a hard link, and a file owned by someone else would lose its owner. A different group
    // is kept even by a new file, and kNobody's own plain file in kNobody's folder is replaced.
    const Case cases[] = {
        {"folder the user may not add to", true, true, kNobody, kNobody, false, true},
        {"file with a second link", false, false, 0, 0, true, true},
        {"file of another user", false, false, kNobody, kNobody, false, true},
        {"another group, which is kept", false, false, 0, kNobody, false, false},
        {"plain file, replaced", true, false, kNobody, kNobody, false, false},
    };
    const RowList entries = SomeEntries(3);
    std::string expected;
    WriteExportLines(entries, [&expected](const std::string& line) {
        expected += line + "\r\n";
        return true;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.Str().c_str(), 0755), 0);
        // With a closed folder, the directory stays root's with mode 0755, so kNobody cannot add a
        // file but owns the target and may write into it.
        if (!c.closedFolder) {
            ASSERT_EQ(::chown(dir.Str().c_str(), c.owner, c.group), 0);
        }
        const std::string target = dir.Write("out.txt", "old");
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const std::string link = (dir.Path() / "other-name.txt").string();
        if (c.secondLink) {
            // A second hard link to the target: writing in place is the only way for both names to
            // show the new content.
            ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
        }
        const struct stat before = StatOf(target);

        ASSERT_TRUE(c.asNobody ? ExportAsNobody(target, entries) : ExportResults(target, entries));
        EXPECT_EQ(ReadBytes(target), expected);
        const struct stat after = StatOf(target);
        // An equal inode means the same file was written into; a new inode means a new file was
        // moved over it.
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        // The mode 0640 must hold whether the file was written in place or replaced.
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        if (c.secondLink) {
            EXPECT_EQ(ReadBytes(link), expected);
        }
        std::set<std::string> names = {"out.txt"};
        if (c.secondLink) names.insert("other-name.txt");
        EXPECT_EQ(Names(dir), names);
    }

    // Where the user may neither add a file nor write the target, nothing changes.
    TempDir closed;
    // Here root owns both the folder and the file. kNobody may neither write the file nor add a
    // new one, so both exports must fail and leave everything as it was.
    ASSERT_EQ(::chmod(closed.Str().c_str(), 0755), 0);
    const std::string mine = closed.Write("root.txt", "old");
    EXPECT_FALSE(ExportAsNobody(mine, entries));
    EXPECT_FALSE(ExportAsNobody((closed.Path() / "new.txt").string(), entries));
    EXPECT_EQ(ReadBytes(mine), "old");
    EXPECT_EQ(Names(closed), (std::set<std::string>{"root.txt"}));
}

TEST(ResultsExportTest, FifoIsWrittenIntoNotReplaced) {
    TempDir dir;
    const std::string fifo = (dir.Path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a fifo for writing blocks until a reader opens it, so the reader must run at the
    // same time as the export.
    std::thread reader([&] { received = ReadBytes(fifo); });
    EXPECT_TRUE(ExportResults(fifo, SomeEntries(2)));
    reader.join();
    EXPECT_EQ(received, kHeader + ExportLine(SomeEntries(2).Row(0)) + "\r\n" +
                            ExportLine(SomeEntries(2).Row(1)) + "\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    // The fifo must still be a fifo, not a regular file moved over it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif
}  // namespace
