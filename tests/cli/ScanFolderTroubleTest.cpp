// Folders the system refuses and limits it sets, as pairvex-cli itself meets them in a
// process of its own: a folder that cannot be read is named with the reason and counted,
// the exit status says the search was not whole, and a tight limit of open files costs
// speed, never rows.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "CliTestUtil.h"

namespace fs = std::filesystem;

namespace {
// Folders side by side and one inside another, forty deep, with files in each (some of them
// copies), and large files that go through the lanes.
void MakeTree(const TempDir& tree) {
    std::string deep;
    for (int depth = 0; depth < 40; ++depth) {
        deep += "d" + std::to_string(depth) + "/";
        tree.Write(deep + "f", std::to_string(depth % 5));
    }
    for (int folder = 0; folder < 30; ++folder)
        for (int file = 0; file < 10; ++file)
            tree.Write("w" + std::to_string(folder) + "/f" + std::to_string(file),
                       std::string(static_cast<size_t>(file) * 30000,
                                   static_cast<char>('a' + folder % 3)));
}

struct ChildRun {
    int status;
    std::string out;
    std::string err;
};

ChildRun RunChild(const std::vector<std::string>& args, const ChildProcess::Streams& streams) {
    ChildProcess child(args, streams);
    const int status = child.Wait();
    return {status, child.Out(), child.Err()};
}
}  // namespace

// `ulimit -n 20`: every row as without the limit, nothing said, exit 0.
TEST(ScanFolderTroubleTest, AFewHandlesAreEnough) {
#ifdef PAIRVEX_SANITIZED
    // The sanitizers' own checks need descriptors too (UBSan's test of a vtable's memory
    // opens a pipe) and report a fault when there is none left.
    GTEST_SKIP()
        << "a sanitized program needs handles of its own: the optimised build's run covers it";
#endif
    TempDir tree;
    MakeTree(tree);
    const ChildRun unlimited = RunChild({"scan", "-q", tree.Str()}, {});
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    for (const char* mode : {"", "-d"}) {
        ChildProcess::Streams streams;
        streams.files = 20;
        std::vector<std::string> args = {"scan", "-q", tree.Str()};
        if (*mode != '\0') args.insert(args.begin() + 1, mode);
        const ChildRun tight = RunChild(args, streams);
        const ChildRun loose = RunChild(args, {});
        EXPECT_EQ(tight.status, 0) << mode << tight.err;
        EXPECT_EQ(tight.err, "") << mode;
        EXPECT_EQ(tight.out, loose.out) << mode;
        if (*mode == '\0') {
            EXPECT_EQ(tight.out, unlimited.out);
        }
    }
    // `hash` of more files than handles: a line for each, none failed.
    std::vector<std::string> args = {"hash"};
    for (int file = 0; file < 10; ++file)
        for (int folder = 0; folder < 4; ++folder)
            args.push_back(tree.Str() + "/w" + std::to_string(folder) + "/f" +
                           std::to_string(file));
    ChildProcess::Streams streams;
    streams.files = 20;
    const ChildRun tight = RunChild(args, streams);
    EXPECT_EQ(tight.status, 0) << tight.err;
    EXPECT_EQ(tight.out, RunChild(args, {}).out);
}

// A folder its user may not read: named with the system's reason, counted in the summary,
// exit 1; every other row is still written.
TEST(ScanFolderTroubleTest, AnUnreadableFolderIsNamedAndCounted) {
    TempDir tree;
    tree.Write("open/a", "same");
    tree.Write("open/b", "same");
    tree.Write("locked/inside", "same");
    // The user nobody must reach the tree; the tests' folders are their owner's alone.
    for (const fs::path& p : {tree.Path(), tree.Path() / "open"})
        fs::permissions(p, fs::perms(0755));
    for (const char* f : {"open/a", "open/b"}) fs::permissions(tree.Path() / f, fs::perms(0644));
    fs::permissions(tree.Path() / "locked", fs::perms::none);
    ChildProcess::Streams streams;
    streams.asNobody = true;
    const ChildRun run = RunChild({"scan", tree.Str()}, streams);
    fs::permissions(tree.Path() / "locked", fs::perms(0700));
    if (run.status == 126 || run.status == 127)
        GTEST_SKIP() << "pairvex-cli cannot be run as another user here";
    if (::getuid() != 0 && ::access((tree.Str() + "/locked").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads every folder";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("pairvex-cli: " + tree.Str() + "/locked/: Permission denied\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 folder could not be searched"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("open/\ta\t4\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("open/\tb\t4\t"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("inside"), std::string::npos);
}
#endif
