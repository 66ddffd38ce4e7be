// A file reached by several paths (hard links, symbolic links, a name given twice) is read
// once per search: every path is listed with its digest, the bytes are not read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "CliTestUtil.h"

namespace {
constexpr size_t kBig = 1 << 20;

std::string RandomBytes(size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A large file, a hard link and a symbolic link to it, and small files between them.
struct LinkedTree {
    TempDir dir;
    std::string big = dir.Write("a/big", RandomBytes(kBig));
    std::string digest;  // of big's bytes, from a search of big alone
    LinkedTree() {
        for (int i = 0; i < 40; ++i) dir.Write("b/small" + std::to_string(i), std::to_string(i));
        dir.MakeDir("c");
        dir.MakeDir("d");
        std::filesystem::create_hard_link(big, dir.Path() / "c" / "hard");
        std::filesystem::create_symlink(big, dir.Path() / "d" / "soft");
        const CliResult alone = RunCli({"hash", "-a", "md5", big});
        digest = alone.out.substr(0, 32);
    }
};
}  // namespace

TEST(ScanReadOnceTest, LinksToOneFileAreReadOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "the bytes a process read are told by Linux's /proc";
#endif
    const std::vector<std::vector<std::string>> commands = {
        {"scan", "-q"}, {"scan", "-q", "-j", "1"}, {"scan", "-q", "-d"}};
    for (const std::vector<std::string>& command : commands) {
        LinkedTree tree;
        std::vector<std::string> args = command;
        args.push_back(tree.dir.Str());
        const long long before = BytesRead();
        const CliResult result = RunCli(args);
        const long long read = BytesRead() - before;
        std::string shown;
        for (const std::string& a : command) shown += a + " ";
        EXPECT_EQ(result.status, 0) << shown << result.err;
        EXPECT_EQ(Count(result.out, "\t" + tree.digest), 3u) << shown << "\n" << result.out;
        EXPECT_LT(read, static_cast<long long>(kBig + kBig / 2)) << shown;
    }
}

// `hash` of several paths to one file: one line per path, in the order given, one read.
TEST(ScanReadOnceTest, HashOfSeveralPathsReadsOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "the bytes a process read are told by Linux's /proc";
#endif
    LinkedTree tree;
    const std::string hard = (tree.dir.Path() / "c" / "hard").string();
    const std::string soft = (tree.dir.Path() / "d" / "soft").string();
    const long long before = BytesRead();
    const CliResult result = RunCli({"hash", "-a", "md5", tree.big, hard, soft, tree.big});
    const long long read = BytesRead() - before;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, tree.digest + "  " + tree.big + "\n" + tree.digest + "  " + hard + "\n" +
                              tree.digest + "  " + soft + "\n" + tree.digest + "  " + tree.big +
                              "\n");
    EXPECT_LT(read, static_cast<long long>(kBig + kBig / 2));
}
