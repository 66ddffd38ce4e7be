#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProcess.h"
#include "CliTestUtil.h"
#include "ScanCommand.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputTree : public testing::Test {
protected:
    TempDir tree;
    TempDir out;
    void SetUp() override {
        tree.Write("a", "same");
        tree.Write("b", "same");
        tree.Write("c", "other");
    }
    std::string Export() {
        const CliResult run = RunCli({"scan", "-q", tree.Str()});
        EXPECT_EQ(run.status, 0);
        return run.out;
    }
};

// A bad target is refused before the search starts: nothing is searched, nothing is made,
// and the message names the target and the system's reason.
TEST_F(OutputTree, BadTargetFailsBeforeTheSearch) {
    const std::string file = out.Write("file", "kept");
    const std::string folder = out.MakeDir("folder");
    struct Case {
        std::string target;
        const char* reason;
    };
    std::vector<Case> cases = {
        {(out.Path() / "missing" / "x.txt").string(), "No such file or directory"},
        {folder, "Is a directory"},
        {file + "/x.txt", "Not a directory"},
    };
#ifndef _WIN32
    const int readOnly = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    cases.push_back({"/dev/fd/" + std::to_string(readOnly), "Bad file descriptor"});
    cases.push_back({"/proc/self/fd/987", "Bad file descriptor"});
    if (::geteuid() != 0) {  // root writes any file whatever its mode
        const std::string locked = out.Write("locked", "kept");
        ::chmod(locked.c_str(), 0444);
        cases.push_back({locked, "Permission denied"});
    }
#endif
    const std::vector<std::string> before = Listing(out.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TempDir dir;
        CaughtStream stdoutFile(dir, "out");
        CaughtStream stderrFile(dir, "err");
        ScanCommand scan;
        scan.m_folders = {tree.Str()};
        scan.m_output = c.target;
        int rows = 0;
        scan.m_onRow = [&rows](const FileEntry&) { ++rows; };
        EXPECT_EQ(scan.Run(stdoutFile.Stream(), stderrFile.Stream(), false), 1);
        EXPECT_EQ(rows, 0) << "the search ran";
#ifdef _WIN32
        EXPECT_EQ(stderrFile.Text().find("pairvex-cli: " + c.target + ": "), 0u);
#else
        EXPECT_EQ(stderrFile.Text(), "pairvex-cli: " + c.target + ": " + c.reason + "\n");
#endif
        EXPECT_EQ(stdoutFile.Text(), "");
        EXPECT_EQ(Listing(out.Path()), before);
        EXPECT_EQ(ReadFile(file), "kept");
    }
#ifndef _WIN32
    ::close(readOnly);
#endif
}

#ifndef _WIN32
// A dangling link is written through: its target is made, the link stays a link.
TEST_F(OutputTree, DanglingLinkIsWrittenThrough) {
    const std::string expected = Export();
    out.MakeDir("sub");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        std::string target;                                      // the file made
    };
    const Case cases[] = {
        {"relative", {{"link", "made.txt"}}, "made.txt"},
        {"into a folder", {{"link", "sub/made.txt"}}, "sub/made.txt"},
        {"absolute", {{"link", (out.Path() / "sub" / "abs.txt").string()}}, "sub/abs.txt"},
        {"chain", {{"link", "second"}, {"second", "sub/end.txt"}}, "sub/end.txt"},
        {"from a folder", {{"sub/link", "../up.txt"}}, "up.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(::symlink(target.c_str(), (out.Path() / link).c_str()), 0);
        const fs::path first = out.Path() / c.links.front().first;
        const CliResult run = RunCli({"scan", "-q", "-o", first.string(), tree.Str()});
        EXPECT_EQ(run.status, 0) << run.err;
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(out.Path() / link)) << link;
            EXPECT_EQ(fs::read_symlink(out.Path() / link).string(), target);
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out.Path() / c.target)));
        EXPECT_EQ(ReadFile(out.Path() / c.target), expected);
        // Written again, the file behind the link is replaced as any export target is.
        EXPECT_EQ(RunCli({"scan", "-q", "-o", first.string(), tree.Str()}).status, 0);
        EXPECT_TRUE(fs::is_symlink(first));
        EXPECT_EQ(ReadFile(out.Path() / c.target), expected);
        for (const auto& [link, target] : c.links) fs::remove(out.Path() / link);
        fs::remove(out.Path() / c.target);
    }
    // A link to itself never ends: refused before the search.
    ASSERT_EQ(::symlink("loop", (out.Path() / "loop").c_str()), 0);
    const CliResult loop = RunCli({"scan", "-q", "-o", (out.Path() / "loop").string(), tree.Str()});
    EXPECT_EQ(loop.status, 1);
    EXPECT_NE(loop.err.find("Too many levels of symbolic links"), std::string::npos) << loop.err;
}

// A name for a stream the program holds (`-o /dev/stdout >> log`) writes to that stream as
// the shell opened it: appended to the log, which keeps its first lines and stays the file
// it was.
TEST_F(OutputTree, StreamNamesWriteThroughTheOpenStream) {
    const std::string expected = Export();
    struct Case {
        const char* target;
        bool onStderr;  // the log is the child's stderr, not its stdout
    };
    const Case cases[] = {
        {"/dev/stdout", false}, {"/dev/fd/1", false}, {"/proc/self/fd/1", false},
        {"/dev/stderr", true},  {"/dev/fd/2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string log = out.Write("log", "first line\nsecond line\n");
        struct stat before {};
        ASSERT_EQ(::stat(log.c_str(), &before), 0);
        const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ChildProcess::Streams streams;
        (c.onStderr ? streams.err : streams.out) = fd;
        ChildProcess child({"scan", "-q", "-o", c.target, tree.Str()}, streams);
        EXPECT_EQ(child.Wait(), 0) << child.Err();
        ::close(fd);
        EXPECT_EQ(ReadFile(log), "first line\nsecond line\n" + expected);
        struct stat after {};
        ASSERT_EQ(::stat(log.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
        EXPECT_EQ(Listing(out.Path()), std::vector<std::string>{"log"});
        fs::remove(log);
    }
    // Opened without O_APPEND, the stream is written where it stands.
    const std::string log = out.Write("log", "0123456789");
    const int fd = ::open(log.c_str(), O_WRONLY);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    ChildProcess::Streams streams;
    streams.out = fd;
    ChildProcess child({"scan", "-q", "-o", "/dev/stdout", tree.Str()}, streams);
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    ::close(fd);
    EXPECT_EQ(ReadFile(log), "0123" + expected);
}
#endif
}  // namespace
