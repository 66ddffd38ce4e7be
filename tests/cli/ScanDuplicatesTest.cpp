#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "CliTestUtil.h"
#include "PathInfo.h"
#include "ScanCommand.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#endif

namespace {
const std::string kSep(1, PathInfo::kSeparator);
const std::string kHeader = "Id\tDossier\tFichier\tTaille\tHash\r\n";

// Files whose digest fails while they exist: a FIFO and a dangling link on POSIX, files
// held open without sharing on Windows.
class FailingFiles {
public:
    FailingFiles(const TempDir& dir, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const std::string path = (dir.Path() / name).string();
#ifdef _WIN32
            dir.Write(name, "held");
            HANDLE h =
                ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(h, INVALID_HANDLE_VALUE);
            m_held.push_back(h);
#else
            if (&name == &names.front())
                EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else
                EXPECT_EQ(::symlink("missing-target", path.c_str()), 0);
#endif
        }
    }
    ~FailingFiles() {
#ifdef _WIN32
        for (HANDLE h : m_held) ::CloseHandle(h);
#endif
    }
    FailingFiles(const FailingFiles&) = delete;
    FailingFiles& operator=(const FailingFiles&) = delete;

private:
#ifdef _WIN32
    std::vector<HANDLE> m_held;
#endif
};

// The export's rows whose group id is shared by another row, groups in the order of their
// first row, rows in order within a group: what --duplicates must write, worked out from
// the full export's text alone.
std::string FilteredByGroupSize(const std::string& full) {
    std::vector<std::pair<long, std::string>> rows;
    std::map<long, int> counts;
    std::istringstream in(full.substr(kHeader.size()));
    for (std::string line; std::getline(in, line);) {
        const long id = std::stol(line.substr(0, line.find('\t')));
        rows.emplace_back(id, line + "\n");
        ++counts[id];
    }
    std::string kept = kHeader;
    for (const auto& [id, count] : counts) {
        if (id < 0 || count < 2) continue;
        for (const auto& [rowId, row] : rows)
            if (rowId == id) kept += row;
    }
    return kept;
}

std::string LastLine(const std::string& text) {
    const size_t end = text.size() - (!text.empty() && text.back() == '\n' ? 1 : 0);
    const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Groups of 2 (one of them 3,000 bytes long) and 3, singles, two zero-length files and two
// files that cannot be hashed.
class DuplicatesTree : public testing::Test {
protected:
    TempDir tree;
    std::unique_ptr<FailingFiles> failing;
    void SetUp() override {
        tree.Write("a.txt", "same");
        tree.Write("sub" + kSep + "b.txt", "same");
        tree.Write("t1", "three");
        tree.Write("sub" + kSep + "t2", "three");
        tree.Write("t3", "three");
        tree.Write("k1", std::string(3000, 'k'));
        tree.Write("sub" + kSep + "k2", std::string(3000, 'k'));
        tree.Write("c.bin", "different");
        tree.Write("d", "other");
        tree.Write("z1", "");
        tree.Write("sub" + kSep + "z2", "");
        failing = std::make_unique<FailingFiles>(tree, std::vector<std::string>{"f1", "f2"});
    }
};

TEST_F(DuplicatesTree, ExactOutputAndSummary) {
    const std::string root = tree.Str() + kSep;
    const std::string sub = root + "sub" + kSep;
    const std::string same = "51037a4a37730f52c8732586d3aaa316";
    const std::string three = "35d6d33467aae9a2e3dccb4b6b027878";
    const std::string k = "d6f8bd277a3615eb3ce3eccb2b0758dd";
    const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
    // Walk order: a.txt c.bin d f1 f2 k1 sub/{b.txt k2 t2 z2} t1 t3 z1.
    const std::string expected = kHeader +                                        //
                                 "0\t" + root + "\ta.txt\t4\t" + same + "\r\n" +  //
                                 "0\t" + sub + "\tb.txt\t4\t" + same + "\r\n" +   //
                                 "5\t" + root + "\tk1\t3000\t" + k + "\r\n" +     //
                                 "5\t" + sub + "\tk2\t3000\t" + k + "\r\n" +      //
                                 "8\t" + sub + "\tt2\t5\t" + three + "\r\n" +     //
                                 "8\t" + root + "\tt1\t5\t" + three + "\r\n" +    //
                                 "8\t" + root + "\tt3\t5\t" + three + "\r\n" +    //
                                 "9\t" + sub + "\tz2\t0\t" + empty + "\r\n" +     //
                                 "9\t" + root + "\tz1\t0\t" + empty + "\r\n";
    // 4 + 3,000 + 2 * 5 + 0 bytes held by the copies beyond the first of each group.
    const std::string summary =
        "Duplicate groups: 4 - Files: 9 - Duplicates: 5 - Space to free: 2.9 KiB (3,014 bytes)";
    for (const Language& language : Languages()) {
        SCOPED_TRACE(language.lang);
        const ScopedLocale locale(language.lang);
        const CliResult run = RunCli({"scan", "--duplicates", tree.Str()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(LastLine(run.err),
                  language.Pick(summary.c_str(),
                                "Groupes de doublons : 4 - Fichiers : 9 - Doublons : 5 - Espace "
                                "lib\xc3\xa9rable : 2,9 Kio (3 014 octets)"));
        EXPECT_EQ(run.err.find(
                      language.Pick("Files analysed: 13 - ", "Fichiers analys\xc3\xa9s : 13 - ")),
                  0u)
            << run.err;
    }

    // The same bytes to a file; the full export's summary is the same.
    TempDir out;
    const std::string path = (out.Path() / "dup.txt").string();
    const CliResult toFile = RunCli({"scan", "-d", "-o", path, tree.Str()});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "");
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected);
    const CliResult full = RunCli({"scan", tree.Str()});
    EXPECT_EQ(LastLine(full.err), summary);
    EXPECT_NE(full.out.find("\tError\r\n"), std::string::npos) << "a failure is listed";

    const CliResult quiet = RunCli({"scan", "-q", "-d", tree.Str()});
    EXPECT_EQ(quiet.out, expected);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(DuplicatesTree, TerminalGetsTheSummaryAfterTheTotals) {
    const CliResult run = RunCli({"scan", "-d", tree.Str()}, true);
    EXPECT_EQ(run.status, 0);
    const size_t totals = run.err.rfind("\rFiles analysed: ");
    ASSERT_NE(totals, std::string::npos);
    EXPECT_EQ(run.err.find('\n', totals) + 1, run.err.rfind("Duplicate groups: 4 - "));
}

// Every case: --duplicates writes the full export's rows whose group holds two rows or more.
TEST(ScanDuplicatesTest, EqualsTheFullExportFilteredByGroupSize) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> failing;
        const char* summary;
    };
    const std::string s = kSep;
    const Case cases[] = {
        {"empty folder", {}, {}, "0 - Files: 0 - Duplicates: 0 - Space to free: 0 bytes"},
        {"singles", {{"a", "1"}, {"b", "2"}, {"c" + s + "d", "3"}}, {}, "0 - Files: 0 -"},
        {"failures only", {{"a", "1"}}, {"f1", "f2"}, "0 - Files: 0 -"},
        {"zero-length files",
         {{"e1", ""}, {"x" + s + "e2", ""}, {"e3", ""}, {"one", "1"}},
         {},
         "1 - Files: 3 - Duplicates: 2 - Space to free: 0 bytes"},
        // Groups whose first files come in the other order than their later ones.
        {"crossed groups",
         {{"1", "B"}, {"2", "A"}, {"3", "A"}, {"4", "B"}, {"5", "C"}, {"6", "A"}, {"7", "B"}},
         {"f"},
         "2 - Files: 6 - Duplicates: 4 - Space to free: 4 bytes"},
        {"one file per folder",
         {{"p" + s + "x", "dup"}, {"q" + s + "x", "dup"}, {"r" + s + "s" + s + "x", "dup"}},
         {},
         "1 - Files: 3 - Duplicates: 2 - Space to free: 6 bytes"},
        // What the stages of a duplicates search look at, each one fooled in turn.
        {"equal sizes, other contents",
         {{"a", "abcd"},
          {"b", "abce"},
          {"c", "abcd"},
          {"d", std::string(70000, 'x')},
          {"e", std::string(69999, 'x') + "y"}},
         {},
         "1 - Files: 2 - Duplicates: 1 - Space to free: 4 bytes"},
        {"equal first blocks, other ends",
         {{"a", std::string(200000, 'h') + "1"},
          {"b", std::string(200000, 'h') + "2"},
          {"c", std::string(200000, 'h') + "1"}},
         {},
         "1 - Files: 2 - Duplicates: 1 -"},
        {"equal first and last blocks, another middle",
         {{"a", std::string(100000, 'h') + "1" + std::string(100000, 't')},
          {"b", std::string(100000, 'h') + "2" + std::string(100000, 't')},
          {"c", std::string(100000, 'h') + "2" + std::string(100000, 't')}},
         {},
         "1 - Files: 2 - Duplicates: 1 -"},
        {"many empty files",
         [] {
             std::vector<std::pair<std::string, std::string>> files;
             for (int i = 0; i < 300; ++i) files.emplace_back("e" + std::to_string(i), "");
             files.emplace_back("full", "x");
             return files;
         }(),
         {},
         "1 - Files: 300 - Duplicates: 299 - Space to free: 0 bytes"},
        // A file of its size alone, and a larger one whose size only it has.
        {"unique sizes beside groups",
         {{"a", "12"}, {"b", "12"}, {"c", "123"}, {"d", std::string(100000, 'd')}},
         {},
         "1 - Files: 2 - Duplicates: 1 -"},
#ifndef _WIN32
        {"odd names",
         {{"tab\there", "odd"},
          {"line\nbreak", "odd"},
          {"back\\slash", "odd"},
          {"\xff\xfe", "odd"}},
         {},
         "1 - Files: 4 - Duplicates: 3 - Space to free: 9 bytes"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tree;
        for (const auto& [name, bytes] : c.files) tree.Write(name, bytes);
        const FailingFiles failing(tree, c.failing);
        const CliResult full = RunCli({"scan", "-q", tree.Str()});
        const CliResult dup = RunCli({"scan", "--duplicates", tree.Str()});
        EXPECT_EQ(full.status, 0);
        EXPECT_EQ(dup.status, 0);
        EXPECT_EQ(dup.out, FilteredByGroupSize(full.out));
        EXPECT_EQ(LastLine(dup.err).find(std::string("Duplicate groups: ") + c.summary), 0u)
            << dup.err;
    }
}

#ifndef _WIN32
// Paths to one file (hard links, a symbolic link) are one file read once, and listed each
// with its digest: they are a group of their own even when no other file has their size.
TEST(ScanDuplicatesTest, PathsToOneFileAreAGroup) {
    TempDir tree;
    const std::string a = tree.Write("a", "only one of these");
    ASSERT_EQ(::link(a.c_str(), (tree.Path() / "hard").c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), (tree.Path() / "soft").c_str()), 0);
    tree.Write("big", std::string(100000, 'b'));
    ASSERT_EQ(::link((tree.Path() / "big").c_str(), (tree.Path() / "big-hard").c_str()), 0);
    tree.Write("other", "of another size");
    const CliResult full = RunCli({"scan", "-q", tree.Str()});
    const CliResult dup = RunCli({"scan", "-d", tree.Str()});
    EXPECT_EQ(dup.out, FilteredByGroupSize(full.out));
    EXPECT_NE(dup.out.find("\tsoft\t17\t"), std::string::npos);
    // Removing a link frees nothing.
    EXPECT_EQ(LastLine(dup.err),
              "Duplicate groups: 2 - Files: 5 - Duplicates: 3 - Space to free: 0 bytes");
}

// More files than are looked at in one batch after the walk, with copies across batches
// and, in the last one, files that fail: the same as the full list filtered, on one thread
// and on several.
TEST(ScanDuplicatesTest, MoreFilesThanOneBatchOfLooks) {
    TempDir tree;
    for (int i = 0; i < 17000; ++i)
        tree.Write("d" + std::to_string(i / 500) + "/f" + std::to_string(i),
                   std::to_string(i % 4001));
    const FailingFiles failing(tree, {"zz-fifo", "zz-dangling"});
    const CliResult full = RunCli({"scan", "-q", tree.Str()});
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        const CliResult dup = RunCli({"scan", "-q", "-d", "-j", threads, tree.Str()});
        EXPECT_EQ(dup.status, 0) << dup.err;
        EXPECT_EQ(dup.out, FilteredByGroupSize(full.out));
    }
}

// A file whose size no other file has is never read, nor are the middles of files whose
// ends already tell them apart: a search of two sparse files of 4 GiB reads kilobytes.
TEST(ScanDuplicatesTest, ReadsOnlyWhatCanBeADuplicate) {
    TempDir tree;
    const auto sparse = [&](const std::string& name, int64_t size, const char* end) {
        const std::string path = tree.Write(name, "");
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        if (end != nullptr) {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(size - 1);
            f.write(end, 1);
        }
    };
    const int64_t big = (int64_t{4} << 30) + 3;
    sparse("unique", big + 100, nullptr);
    sparse("ends-a", big, "a");
    sparse("ends-b", big, "b");
    tree.Write("small1", "dup");
    tree.Write("small2", "dup");
    const long long before = BytesRead();
    const CliResult dup = RunCli({"scan", "-q", "-d", tree.Str()});
    const long long read = BytesRead() - before;
    EXPECT_EQ(dup.status, 0);
    EXPECT_NE(dup.out.find("\tsmall2\t3\t"), std::string::npos);
    EXPECT_EQ(dup.out.find("ends-"), std::string::npos);
    EXPECT_LT(read, 1LL << 20) << "bytes read";
}

// A sparse file over 4 GiB and its copy: read whole once each, listed with the full size
// and the digest of every byte (4 GiB and 3 bytes of zeros).
TEST(ScanDuplicatesTest, CopiesOver4GiB) {
#ifdef PAIRVEX_SANITIZED
    GTEST_SKIP() << "reads 8 GiB: the optimised build's run covers it";
#endif
    TempDir tree;
    const int64_t big = (int64_t{4} << 30) + 3;
    for (const char* name : {"copy1", "copy2"}) {
        const std::string path = tree.Write(name, "");
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(big));
    }
    const CliResult dup = RunCli({"scan", "-q", "-d", tree.Str()});
    const std::string digest = "4ca27e0aa2e7592739ca3de160d1c3a6";  // md5sum's answer
    const std::string root = tree.Str() + kSep;
    EXPECT_EQ(dup.out, kHeader + "0\t" + root + "\tcopy1\t4294967299\t" + digest + "\r\n" + "0\t" +
                           root + "\tcopy2\t4294967299\t" + digest + "\r\n");
}

// Each reading stage stopped (Ctrl-C) part-way: exit 130, and what is written is an export
// of whole lines; a file that fails to read inside a size group is no duplicate.
TEST(ScanDuplicatesTest, InterruptOrFailureInEachStage) {
    TempDir tree;
    for (int i = 0; i < 40; ++i) {
        tree.Write("s" + std::to_string(i), "small" + std::to_string(i % 10));
        tree.Write("b" + std::to_string(i), std::string(100000, 'b') + std::to_string(i % 10));
    }
    for (int stage : {1, 2}) {
        SCOPED_TRACE(stage);
        TempDir dir;
        CaughtStream out(dir, "out");
        CaughtStream err(dir, "err");
        ScanCommand scan;
        scan.m_folders = {tree.Str()};
        scan.m_quiet = true;
        scan.m_duplicates = true;
        bool raised = false;
        scan.m_onRead = [&](const SearchObserver::Reading& reading) {
            if (raised || reading.stage != stage || reading.filesDone < 3) return;
            raised = true;
            ::raise(SIGINT);
        };
        EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), false), 130);
        EXPECT_TRUE(raised);
        const std::string text = out.Text();
        ASSERT_EQ(text.compare(0, kHeader.size(), kHeader), 0);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text, FilteredByGroupSize(text)) << "groups of two or more, whole lines";
    }
    // A file removed between the walk and its reading: it fails, and is in no group.
    TempDir dir;
    CaughtStream out(dir, "out");
    CaughtStream err(dir, "err");
    ScanCommand scan;
    scan.m_folders = {tree.Str()};
    scan.m_quiet = true;
    scan.m_duplicates = true;
    bool removed = false;
    scan.m_onRead = [&](const SearchObserver::Reading&) {
        if (!removed) std::filesystem::remove(tree.Path() / "b3");
        if (!removed) std::filesystem::remove(tree.Path() / "s7");
        removed = true;
    };
    EXPECT_EQ(scan.Run(out.Stream(), err.Stream(), false), 0);
    const std::string text = out.Text();
    EXPECT_EQ(text.find("\tb3\t"), std::string::npos);
    EXPECT_EQ(text.find("\ts7\t"), std::string::npos);
    EXPECT_NE(text.find("\tb13\t"), std::string::npos);
    EXPECT_NE(text.find("\ts17\t"), std::string::npos);
}
#endif

#ifndef _WIN32
// A target that passes the check yet fails while written (a full device): the summary is
// still given, the failure told, and the status is 1.
TEST(ScanDuplicatesTest, FailedExportStillSumsUpAndFails) {
    TempDir tree;
    tree.Write("a", "x");
    tree.Write("b", "x");
    const CliResult run = RunCli({"scan", "-d", "-o", "/dev/full", tree.Str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Duplicate groups: 1 - Files: 2 - Duplicates: 1"), std::string::npos);
    EXPECT_NE(run.err.find("pairvex-cli: /dev/full: the export could not be written\n"),
              std::string::npos)
        << run.err;
}
#endif
}  // namespace
